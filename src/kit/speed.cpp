// The speed as written: the setting's plain decimal numbers, and the title's
// short form of a factor.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/kit.h"

bool kit_parse_speed(const char* text, double* factor)
{
    if (!text)
        return false;
    // A plain decimal number: digits with at most one point, and perhaps an
    // exponent (0.5e2). strtod alone would also take leading spaces, a sign,
    // "inf", "nan" and hexadecimal.
    const char* c = text;
    int digits = 0;
    for (bool point = false; (*c >= '0' && *c <= '9') || (*c == '.' && !point); c++) {
        if (*c == '.')
            point = true;
        else
            digits++;
    }
    if (digits == 0)
        return false;
    if (*c == 'e' || *c == 'E') {
        c++;
        if (*c == '+' || *c == '-')
            c++;
        if (*c < '0' || *c > '9')
            return false;
        while (*c >= '0' && *c <= '9')
            c++;
    }
    if (*c != '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    double d = std::strtod(text, &end);
    if (*end != '\0' || errno != 0 || !std::isfinite(d))
        return false;
    if (d != 0 && (d < SPEED_MIN || d > SPEED_MAX))
        return false;
    *factor = d;
    return true;
}

std::string kit_speed_text(double s)
{
    if (s == 0.25)
        return "¼";
    if (s == 0.5)
        return "½";
    // The shortest fixed form that reads back as s: the number as it was set.
    char buf[400];
    for (int places = 0; places <= 17; places++) {
        std::snprintf(buf, sizeof buf, "%.*f", places, s);
        if (std::strtod(buf, nullptr) == s)
            break;
    }
    std::string d = buf;
    std::size_t point = d.find('.');
    if (point == std::string::npos)
        return d;
    std::size_t first = d.find_first_not_of("0.");
    if (first == std::string::npos)
        return "0";
    // Digits kept: two significant ones, or the whole part when it is longer;
    // the point goes with them.
    std::size_t keep = std::max<std::size_t>(2, first < point ? point - first : 0);
    std::size_t cut = first;
    for (std::size_t kept = 0; cut < d.size() && kept < keep; cut++)
        if (d[cut] != '.')
            kept++;
    if (cut < d.size() && d[cut] == '.')
        cut++;
    bool up = cut < d.size() && d[cut] >= '5';
    d.resize(cut);
    for (std::size_t i = d.size(); up && i-- > 0;) {
        if (d[i] == '.')
            continue;
        up = d[i] == '9';
        d[i] = up ? '0' : char(d[i] + 1);
    }
    if (up)
        d = "1" + d;
    // The whole part is always kept, so the point is still there.
    while (d.back() == '0')
        d.pop_back();
    if (d.back() == '.')
        d.pop_back();
    return d;
}
