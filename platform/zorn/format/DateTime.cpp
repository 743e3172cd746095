/*
 * Keeps a date-time as separate fields plus an offset text, and converts it to and from its text
 * form. Parsing fills a fresh value from fixed positions and then runs the same validation as the
 * constructor that takes fields, so a failed parse touches no existing value. Setters check first,
 * store only a differing value and then call ValueChanged, so the listener gets the new text and
 * an unchanged value stays silent. The offset is only stored and compared: no time is converted to
 * UTC.
 */
#include "platform/zorn/format/DateTime.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace zorn::format {
namespace {

// Century years count only when divisible by 400: 2000 is a leap year, 1900 is not.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be known to lie in 1 to 12, since it indexes the table.
int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (month == 2 && IsLeapYear(year)) ? 29 : days[month - 1];
}

void Require(bool condition, const char* what) {
    if (!condition) {
        throw std::invalid_argument(std::string("DateTime: ") + what);
    }
}

// The size is checked first, so the fixed indexes below are in range. Accepts "-23:59", but not
// "+1:00", "+24:00" or "Z"; FromString replaces "Z" beforehand.
bool ValidOffset(const std::string& offset) {
    if (offset.size() != 6 || (offset[0] != '+' && offset[0] != '-') || offset[3] != ':') {
        return false;
    }
    for (std::size_t i : {1u, 2u, 4u, 5u}) {
        if (!std::isdigit(static_cast<unsigned char>(offset[i]))) {
            return false;
        }
    }
    const int hours = (offset[1] - '0') * 10 + (offset[2] - '0');
    const int minutes = (offset[4] - '0') * 10 + (offset[5] - '0');
    return hours <= 23 && minutes <= 59;
}

// Reads exactly `width` digits at `pos`.
int Digits(const std::string& text, std::size_t pos, std::size_t width) {
    Require(pos + width <= text.size(), "text too short");
    int value = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        Require(std::isdigit(static_cast<unsigned char>(text[i])) != 0, "digit expected");
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

void Expect(const std::string& text, std::size_t pos, char c) {
    Require(pos < text.size() && text[pos] == c, "unexpected character");
}

}  // namespace

DateTime::DateTime() = default;

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int microsecond,
                   const std::string& offset)
    : m_year(year),
      m_month(month),
      m_day(day),
      m_hour(hour),
      m_minute(minute),
      m_second(second),
      m_microsecond(microsecond),
      m_offset(offset) {
    Validate();
}

void DateTime::Validate() const {
    Require(m_year >= 0 && m_year <= 9999, "year out of range");
    // Must come before the day check, which looks up the length of this month.
    Require(m_month >= 1 && m_month <= 12, "month out of range");
    Require(m_day >= 1 && m_day <= DaysInMonth(m_year, m_month), "day out of range");
    Require(m_hour >= 0 && m_hour <= 23, "hour out of range");
    Require(m_minute >= 0 && m_minute <= 59, "minute out of range");
    Require(m_second >= 0 && m_second <= 59, "second out of range");
    Require(m_microsecond >= 0 && m_microsecond <= 999999, "microsecond out of range");
    Require(ValidOffset(m_offset), "bad offset");
}

DateTime DateTime::FromString(const std::string& text) {
    // YYYY-MM-DDTHH:MM:SS[.f{1,9}](Z|+HH:MM|-HH:MM)
    DateTime value;
    value.m_year = Digits(text, 0, 4);
    Expect(text, 4, '-');
    value.m_month = Digits(text, 5, 2);
    Expect(text, 7, '-');
    value.m_day = Digits(text, 8, 2);
    Expect(text, 10, 'T');
    value.m_hour = Digits(text, 11, 2);
    Expect(text, 13, ':');
    value.m_minute = Digits(text, 14, 2);
    Expect(text, 16, ':');
    value.m_second = Digits(text, 17, 2);
    std::size_t pos = 19;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        const std::size_t start = pos;
        int micro = 0;
        int scale = 100000;
        // Each digit is worth a tenth of the one before: ".5" gives 500000. After six digits the
        // scale is 0, so further digits are cut off, not rounded: ".1234567" gives 123456.
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
            micro += (text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        Require(pos > start && pos - start <= 9, "bad fraction");
        value.m_microsecond = micro;
    }
    // Everything left is taken as the offset, so a missing offset or trailing characters fail in
    // Validate. The seconds were read up to position 19, so pos is never past the end.
    const std::string rest = text.substr(pos);
    value.m_offset = (rest == "Z") ? "+00:00" : rest;
    value.Validate();
    return value;
}

std::string DateTime::GetValue() const {
    char text[48];
    // Whole milliseconds get three digits, anything finer six: 123000 is written ".123" and 123400
    // is written ".123400". With fields in range the text takes 32 characters at most, which fits
    // the buffer.
    if (m_microsecond % 1000 == 0) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%s", m_year, m_month, m_day, m_hour,
                      m_minute, m_second, m_microsecond / 1000, m_offset.c_str());
    } else {
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06d%s", m_year, m_month, m_day, m_hour,
                      m_minute, m_second, m_microsecond, m_offset.c_str());
    }
    return text;
}

void DateTime::SetValue(const std::string& text) { Assign(FromString(text)); }

// Copies field by field because the assignment operator would also replace the callback with that
// of the parsed value. The listener runs once, after the last field, and so never sees a
// half-replaced date.
void DateTime::Assign(const DateTime& fields) {
    if (fields == *this) {
        return;
    }
    m_year = fields.m_year;
    m_month = fields.m_month;
    m_day = fields.m_day;
    m_hour = fields.m_hour;
    m_minute = fields.m_minute;
    m_second = fields.m_second;
    m_microsecond = fields.m_microsecond;
    m_offset = fields.m_offset;
    ValueChanged();
}

void DateTime::SetField(int& field, int value, int min, int max, const char* outOfRange) {
    Require(value >= min && value <= max, outOfRange);
    if (field != value) {
        field = value;
        ValueChanged();
    }
}

void DateTime::SetYear(int year) { SetField(m_year, year, 0, 9999, "year out of range"); }
void DateTime::SetMonth(int month) { SetField(m_month, month, 1, 12, "month out of range"); }
void DateTime::SetDay(int day) { SetField(m_day, day, 1, 31, "day out of range"); }
void DateTime::SetHour(int hour) { SetField(m_hour, hour, 0, 23, "hour out of range"); }
void DateTime::SetMinute(int minute) { SetField(m_minute, minute, 0, 59, "minute out of range"); }
void DateTime::SetSecond(int second) { SetField(m_second, second, 0, 59, "second out of range"); }
void DateTime::SetMicroSecond(int microsecond) {
    SetField(m_microsecond, microsecond, 0, 999999, "microsecond out of range");
}
// Checked before multiplying, so a huge argument cannot overflow. Microseconds below the
// millisecond are dropped: 123456 set to 123 ms becomes 123000.
void DateTime::SetMilliSecond(int millisecond) {
    Require(millisecond >= 0 && millisecond <= 999, "millisecond out of range");
    SetField(m_microsecond, millisecond * 1000, 0, 999999, "microsecond out of range");
}
void DateTime::SetOffset(const std::string& offset) {
    Require(ValidOffset(offset), "bad offset");
    if (m_offset != offset) {
        m_offset = offset;
        ValueChanged();
    }
}

// Compares fields, not instants: 12:00 at "+00:00" differs from 13:00 at "+01:00". The callback
// plays no part.
bool DateTime::operator==(const DateTime& other) const {
    return m_year == other.m_year && m_month == other.m_month && m_day == other.m_day && m_hour == other.m_hour &&
           m_minute == other.m_minute && m_second == other.m_second && m_microsecond == other.m_microsecond &&
           m_offset == other.m_offset;
}

}  // namespace zorn::format
