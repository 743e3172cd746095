#pragma once

#include <cstdint>
#include <string>

#include "platform/zorn/format/Value.h"

namespace zorn::format {

// A calendar date-time with a fixed UTC offset, as the REST model carries it.
// Text form: "2005-11-12T12:01:42.123+01:00" (fraction of three digits, six
// when the value has sub-millisecond microseconds; offset "+HH:MM", "-HH:MM").
// A setter that changes the value runs the post-value-change callback with
// the new text; copying a DateTime copies its callback too.
class DateTime : public Value {
public:
    // 1970-01-01T00:00:00.000+00:00
    DateTime();
    // Throws std::invalid_argument when a field is out of range or the offset text is bad.
    DateTime(int year, int month, int day, int hour, int minute, int second, int microsecond,
             const std::string& offset);

    // Reads the text form; throws std::invalid_argument on bad text. "Z" is read as "+00:00".
    static DateTime FromString(const std::string& text);

    std::string GetValue() const override;
    // Replaces every field from the text form (the callback stays); throws
    // std::invalid_argument on bad text and then leaves this value unchanged.
    void SetValue(const std::string& text);

    int GetYear() const { return m_year; }
    int GetMonth() const { return m_month; }
    int GetDay() const { return m_day; }
    int GetHour() const { return m_hour; }
    int GetMinute() const { return m_minute; }
    int GetSecond() const { return m_second; }
    int GetMicroSecond() const { return m_microsecond; }
    int GetMilliSecond() const { return m_microsecond / 1000; }
    const std::string& GetOffset() const { return m_offset; }

    // Setters throw std::invalid_argument for a value out of range.
    void SetYear(int year);
    void SetMonth(int month);
    void SetDay(int day);
    void SetHour(int hour);
    void SetMinute(int minute);
    void SetSecond(int second);
    void SetMicroSecond(int microsecond);
    void SetMilliSecond(int millisecond);
    void SetOffset(const std::string& offset);

    bool operator==(const DateTime& other) const;
    bool operator!=(const DateTime& other) const { return !(*this == other); }

private:
    void Validate() const;
    // Replaces the calendar fields and offset, keeps the callback, and runs it
    // when the text changed.
    void Assign(const DateTime& fields);
    // Checks `value` against [min, max], stores it and tells the listener
    // when it differs.
    void SetField(int& field, int value, int min, int max, const char* outOfRange);

    int m_year = 1970;
    int m_month = 1;
    int m_day = 1;
    int m_hour = 0;
    int m_minute = 0;
    int m_second = 0;
    int m_microsecond = 0;
    std::string m_offset = "+00:00";
};

}  // namespace zorn::format
