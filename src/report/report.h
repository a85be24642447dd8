// The console report printed after every tick, from the tick's record.
#pragma once

#include <cstddef>
#include <string>

#include "sim/record.h"
#include "sim/sim.h"

// The report's texts (UTF-8), in the order in which they appear.
namespace label {
constexpr char TIME[] = "时间：";
constexpr char MONEY[] = "\n钱：";
constexpr char ACCEPTED[] = "\n接单数：";
constexpr char COMPLETED[] = "\n完成数：";
constexpr char CLOSED[] = "；结单：";
constexpr char OVERDUE[] = "；\n超时数：";
constexpr char FINED[] = "；罚单：";
constexpr char LINE_END[] = "；\n";
constexpr char RIDER[] = "骑手";
constexpr char POSITION[] = "位置：";
constexpr char COMMA[] = "，";
constexpr char STOP[] = "；停靠：";
constexpr char DINER[] = "食客 ";
constexpr char RESTAURANT[] = "餐馆 ";
constexpr char BANKRUPT[] = "破产!!!";
constexpr char LICENCE_REVOKED[] = "没收营业执照";
}  // namespace label

// Bytes of a text, without its terminator.
template <std::size_t N>
constexpr std::size_t bytes(const char (&)[N])
{
    return N - 1;
}

constexpr std::size_t NUMBER_BYTES = 11;  // the longest number, "-2147483648"

// Bytes of the numbers 0 to n - 1 written one after another.
constexpr std::size_t index_bytes(int n)
{
    std::size_t sum = 0;
    for (int i = 0; i < n; i++)
        for (int v = i;; v /= 10) {
            sum++;
            if (v < 10)
                break;
        }
    return sum;
}

// The longest report there can be, to the byte: every number NUMBER_BYTES
// long but the riders' own numbers 0 to 99; every rider of the table live,
// each with a delivery (a number and a space on the first list), a fine on
// every queue slot (the second list) and both stops on its line; the longer
// end message.
constexpr std::size_t REPORT_SIZE =
    bytes(label::TIME) + bytes(label::MONEY) + bytes(label::ACCEPTED) + bytes(label::COMPLETED) +
    4 * NUMBER_BYTES + bytes(label::CLOSED) + sim::RIDER_MAX * (NUMBER_BYTES + 1) +
    bytes(label::OVERDUE) + NUMBER_BYTES + bytes(label::FINED) +
    sim::RIDER_MAX * sim::QUEUE_MAX * (NUMBER_BYTES + 1) + bytes(label::LINE_END) +
    index_bytes(sim::RIDER_MAX) +
    sim::RIDER_MAX * (bytes(label::RIDER) + bytes(label::POSITION) + bytes(label::COMMA) +
                      bytes(label::STOP) + 2 * NUMBER_BYTES +
                      2 * (bytes(label::DINER) + 2 * NUMBER_BYTES + 1) + bytes(label::LINE_END)) +
    bytes(label::LICENCE_REVOKED);
static_assert(bytes(label::DINER) == bytes(label::RESTAURANT), "a stop is either");
static_assert(bytes(label::LICENCE_REVOKED) >= bytes(label::BANKRUPT), "the longer end");

// Prints the report of the tick just run, from tick_out.
void print_message();

// Formats the report of a tick's record into buf (UTF-8) and returns its
// length, or -1 when it does not fit in size bytes; nothing is written past
// them.
long report_format(const sim::tick_record& r, char* buf, std::size_t size);

// Why the run ended, as a sentence (UTF-8) from its last tick's record, in
// the language named (a table of po/, or "" for English): the window's banner
// is Chinese, the page has it in both. "" while the run goes on.
std::string cause_text(const sim::tick_record& r, const char* language);
inline constexpr char BANNER_LANGUAGE[] = "zh";
