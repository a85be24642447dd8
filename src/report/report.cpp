// The console report printed after every tick.
#include "report/report.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "sim/sim.h"

using namespace sim;

namespace {

constexpr char SPACE[] = " ";

// A fixed text in the output's encoding, converted once, in a slot as long
// as its UTF-8 form (no character takes more bytes in GBK, and '?' stands for
// one GBK lacks): copied with a size known to the compiler, a label costs a
// few moves rather than a call.
template <std::size_t N>
struct encoded {
    char bytes[N];
    std::size_t size;
};

template <const auto& S>
const encoded<sizeof S - 1>& encoded_text()
{
    static const encoded<sizeof S - 1> e = [] {
        encoded<sizeof S - 1> out{};
        con_bytes b = con_fixed(S, sizeof S - 1);
        out.size = std::min(b.size, sizeof out.bytes);
        std::memcpy(out.bytes, b.data, out.size);
        return out;
    }();
    return e;
}

// Appends to a buffer, never past its end: once a piece does not fit, the
// report is cut and nothing more is written. Encoded: the texts in the
// output's encoding (con_fixed), else in UTF-8.
template <bool Encoded>
struct writer {
    char* p;
    char* end;
    bool cut = false;

    std::size_t room() const
    {
        return static_cast<std::size_t>(end - p);
    }

    template <const auto& S>
    void text()
    {
        if (cut)
            return;
        constexpr std::size_t n = sizeof S - 1;
        if constexpr (Encoded) {
            const encoded<n>& e = encoded_text<S>();
            if (room() >= n) {
                std::memcpy(p, e.bytes, n);  // the slot whole; only its text counts
            } else if (room() >= e.size) {
                std::memcpy(p, e.bytes, e.size);
            } else {
                cut = true;
                return;
            }
            p += e.size;
        } else {
            if (room() < n) {
                cut = true;
                return;
            }
            std::memcpy(p, S, n);
            p += n;
        }
    }

    void num(int v)
    {
        if (cut)
            return;
        // Most of a report's numbers are places and riders' numbers, below
        // 100: written here at once.
        if (v >= 0 && v < 100 && room() >= 2) {
            if (v < 10) {
                *p++ = char('0' + v);
            } else {
                p[0] = char('0' + v / 10);
                p[1] = char('0' + v % 10);
                p += 2;
            }
            return;
        }
        std::to_chars_result r = std::to_chars(p, end, v);
        if (r.ec != std::errc{}) {
            cut = true;
            return;
        }
        p = r.ptr;
    }

    // A label and the number it introduces.
    template <const auto& Label>
    void field(int v)
    {
        text<Label>();
        num(v);
    }

    // An entry of the two lists: the number and one space.
    void listed(int v)
    {
        num(v);
        text<SPACE>();
    }

    template <const auto& What>
    void house(int row, int col)
    {
        text<What>();
        listed(row);
        num(col);
    }
};

}  // namespace

namespace {

template <bool Encoded>
long format(const tick_record& r, char* buf, std::size_t size)
{
    writer<Encoded> w{buf, buf + size};
    w.template field<label::TIME>(r.time);
    w.template field<label::MONEY>(r.money);
    w.template field<label::ACCEPTED>(r.accepted);
    w.template field<label::COMPLETED>(r.completed);
    w.template text<label::CLOSED>();
    for (int k = 0; k < r.delivered_count; k++)
        w.listed(r.delivered[k]);
    w.template field<label::OVERDUE>(r.fined);
    w.template text<label::FINED>();
    for (int k = 0; k < r.fined_count; k++)
        w.listed(r.fined_ids[k]);
    w.template text<label::LINE_END>();
    for (int i = 0; i < r.riders; i++) {
        const rider_record& a = r.rider_at[i];
        w.template field<label::RIDER>(i);
        w.template field<label::POSITION>(a.row);
        w.template field<label::COMMA>(a.col);
        w.template text<label::STOP>();
        for (int k = 0; k < a.stops; k++) {
            const record_stop& s = a.stop[k];
            if (s.diner)
                w.template house<label::DINER>(s.row, s.col);
            else
                w.template house<label::RESTAURANT>(s.row, s.col);
        }
        w.template text<label::LINE_END>();
    }
    if (r.exits == BANKRUPT)
        w.template text<label::BANKRUPT>();
    else if (r.exits == LICENCE_REVOKED)
        w.template text<label::LICENCE_REVOKED>();
    return w.cut ? -1 : w.p - buf;
}

}  // namespace

long report_format(const tick_record& r, char* buf, std::size_t size)
{
    return format<false>(r, buf, size);
}

void print_message()
{
    static char buf[REPORT_SIZE];
    // In GBK no longer than in UTF-8: the buffer holds either.
    long n = con_utf8() ? format<false>(tick_out, buf, sizeof buf)
                        : format<true>(tick_out, buf, sizeof buf);
    if (n < 0) {
        // REPORT_SIZE holds the longest report: this is a fault of the program.
        con_err("内部错误：报告超出了它的缓冲区");
        std::abort();
    }
    con_out_encoded(buf, static_cast<std::size_t>(n));
}
