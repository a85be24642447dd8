// Frame pacing and the cost of a frame, in a real window at the real pace.
// Run it under an X server (bench/kit/run.sh starts Xvfb for it).
//
// Runs of 240 frames at 80 frames per second in one session:
//   bare   clears the surface and shows it: the window surface's own cost
//   scene  the program's frame: clear, 81 pictures of 40 x 40, 36 sprites of
//          20 x 20, the panel text, show
//   stall  the scene with one frame of 30 ms and one of 100 ms of work, to
//          see how the schedule catches up
// bare and scene alternate for ROUNDS rounds, so that a busy moment of the
// machine shows as an outlier rather than as a difference between the two.
// For each run: the frame intervals (median, 99th percentile, min, max), the
// length of the 240 frames, and the CPU time per frame of all threads, from
// getrusage and from the precise CLOCK_PROCESS_CPUTIME_ID.
#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

constexpr int FRAMES = 240;

// When each frame reached the window, by its number: set by the window
// thread, read once the runs are over.
constexpr long long MAX_SEQ = 1 << 14;
std::atomic<std::int64_t> shown_ns[MAX_SEQ];
long long handed = 0;  // frames handed over so far: the last one's number

void on_shown(long long seq, std::int64_t ns, const std::vector<kit::Rect>&)
{
    std::int64_t none = 0;
    if (seq > 0 && seq < MAX_SEQ)
        shown_ns[seq].compare_exchange_strong(none, ns);  // the first time only
}
constexpr int ROUNDS = 5;

double now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double process_cpu_ms()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double cpu_ms()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

void busy(double ms)
{
    double end = now_ms() + ms;
    while (now_ms() < end) {
    }
}

// A binary PPM: the simplest format the kit reads.
std::string picture(const std::string& dir, const char* name, int w, int h, Uint32 seed)
{
    std::string path = dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fprintf(f, "P6\n%d %d\n255\n", w, h) > 0;
    for (int y = 0; ok && y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Uint32 c = (seed * Uint32(x + 7 * y)) & 0xFFFFFF;
            unsigned char rgb[3] = {Uint8(c >> 16), Uint8(c >> 8), Uint8(c)};
            ok = ok && std::fwrite(rgb, 1, 3, f) == 3;
        }
    if (!f || std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return path;
}

struct Result {
    const char* name;
    long long first_seq;  // the frame that starts the first interval
    std::vector<double> intervals;
    double length, cpu_per_frame, precise_cpu_per_frame;
};

template <class Draw>
Result run(const char* name, Draw draw)
{
    delay_fps(80);  // the start of the first interval
    double t0 = now_ms(), c0 = cpu_ms(), p0 = process_cpu_ms(), last = t0;
    Result r{name, ++handed, {}, 0, 0, 0};
    for (int f = 0; f < FRAMES; ++f) {
        draw(f);
        delay_fps(80);
        ++handed;
        double t = now_ms();
        r.intervals.push_back(t - last);
        last = t;
    }
    r.length = last - t0;
    r.cpu_per_frame = (cpu_ms() - c0) / FRAMES;
    r.precise_cpu_per_frame = (process_cpu_ms() - p0) / FRAMES;
    return r;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    std::size_t i = std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// Intervals between the frames' arrivals on the window; a frame that never
// got there (the window thread showed a later one instead) counts as missed.
std::vector<double> on_window(const Result& r, int* missed)
{
    std::vector<double> v;
    *missed = 0;
    std::int64_t last = shown_ns[r.first_seq].load();
    for (long long seq = r.first_seq + 1; seq <= r.first_seq + FRAMES; ++seq) {
        std::int64_t t = shown_ns[seq].load();
        if (!t) {
            ++*missed;
            continue;
        }
        if (last)
            v.push_back(double(t - last) / 1e6);
        last = t;
    }
    return v;
}

void report(const Result& r)
{
    auto [lo, hi] = std::minmax_element(r.intervals.begin(), r.intervals.end());
    std::printf(
        "%-5s interval median %6.3f p99 %6.3f min %6.3f max %7.3f ms | "
        "240 frames %8.3f ms | CPU/frame %5.3f ms (precise %5.3f)\n",
        r.name, percentile(r.intervals, 0.5), percentile(r.intervals, 0.99), *lo, *hi, r.length,
        r.cpu_per_frame, r.precise_cpu_per_frame);
    int missed = 0;
    std::vector<double> w = on_window(r, &missed);
    if (!w.empty())
        std::printf(
            "      on the window: median %6.3f p99 %6.3f min %6.3f max %7.3f ms, %d missed\n",
            percentile(w, 0.5), percentile(w, 0.99), *std::min_element(w.begin(), w.end()),
            *std::max_element(w.begin(), w.end()), missed);
}

}  // namespace

int main()
{
    char dir_template[] = "/tmp/kit_bench_XXXXXX";
    const char* dir = mkdtemp(dir_template);
    if (!dir)
        return 1;
    std::string house = picture(dir, "house.vzk", 40, 40, 0x010203);
    std::string rider = picture(dir, "rider.vzk", 20, 20, 0x030201);

    static kit::Watch watch{.shown = on_shown};
    kit::watch = &watch;
    initgraph(1000, 690, 0);
    setbkcolor(0xFFFFFF);
    setcolor(0);
    setfont(25, 0, "华文新魏");
    setbkmode(TRANSPARENT);
    IMAGE* h = newimage();
    IMAGE* s = newimage();
    getimage(h, house.c_str(), 10, 10);
    getimage(s, rider.c_str(), 10, 10);
    std::remove(house.c_str());
    std::remove(rider.c_str());
    rmdir(dir);
    const char* panel =
        "Tamsik制作\n\n时间：12\n\n钱：230\n\n接单数：17\n\n完成数：9\n\n超时数：1\n\n骑手数量：3\n"
        "\n从文件读取信息";

    auto scene = [&](int f) {
        cleardevice();
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 9; ++j)
                putimage(80 * j, 80 * i, h, SRCCOPY);
        for (int k = 0; k < 36; ++k)
            putimage(40 * (k % 18) + 10 + f % 40, 40 * (k / 18 * 8 + 1) + 10, s, SRCCOPY);
        setcolor(0);
        outtextrect(760, 160, 200, 400, panel);
    };

    std::vector<Result> bare, full;
    for (int round = 0; round < ROUNDS; ++round) {
        bare.push_back(run("bare", [](int) { cleardevice(); }));
        full.push_back(run("scene", scene));
    }
    Result stall = run("stall", [&](int f) {
        scene(f);
        if (f == 60)
            busy(30);
        if (f == 150)
            busy(100);
    });
    for (int round = 0; round < ROUNDS; ++round) {
        report(bare[std::size_t(round)]);
        report(full[std::size_t(round)]);
    }
    report(stall);
    std::printf("stall intervals from the 30 ms frame on: ");
    for (int f = 60; f < 66; ++f)
        std::printf(" %.2f", stall.intervals[std::size_t(f)]);
    std::printf("\nstall intervals from the 100 ms frame on:");
    for (int f = 150; f < 156; ++f)
        std::printf(" %.2f", stall.intervals[std::size_t(f)]);
    auto median = [](const std::vector<Result>& rs, double Result::*field) {
        std::vector<double> v;
        for (const Result& r : rs)
            v.push_back(r.*field);
        return percentile(v, 0.5);
    };
    std::vector<double> all, window;
    int missed = 0;
    for (const auto* rs : {&bare, &full})
        for (const Result& r : *rs) {
            all.insert(all.end(), r.intervals.begin(), r.intervals.end());
            int m = 0;
            std::vector<double> w = on_window(r, &m);
            window.insert(window.end(), w.begin(), w.end());
            missed += m;
        }
    std::printf(
        "\nall %zu intervals of bare and scene: median %.3f ms, p99 %.3f ms (goal 12.5 +- 1)\n",
        all.size(), percentile(all, 0.5), percentile(all, 0.99));
    std::printf("  on the window: median %.3f ms, p99 %.3f ms, %d frames missed\n",
                percentile(window, 0.5), percentile(window, 0.99), missed);
    std::printf("median length of 240 frames: bare %.3f ms, scene %.3f ms (goal 3000 +- 10)\n",
                median(bare, &Result::length), median(full, &Result::length));
    for (auto field : {&Result::cpu_per_frame, &Result::precise_cpu_per_frame}) {
        double b = median(bare, field), sc = median(full, field);
        std::printf(
            "median CPU per frame%s: bare %.3f ms, scene %.3f ms, ratio %.2f (goal at most 1.5)\n",
            field == &Result::cpu_per_frame ? " (getrusage)" : " (precise)  ", b, sc, sc / b);
    }
    delimage(h);
    delimage(s);
    std::fflush(stdout);
    std::quick_exit(0);  // the window thread runs on; end without waiting for it
}
