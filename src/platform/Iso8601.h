#pragma once
// ISO 8601 texts of TDateTime values, which hold local time.
//
// Written: "yyyy-mm-ddThh:nn:ss.zzz" followed by the local offset of that
// moment ("-03:00", "+00:00"), e.g. "2024-05-01T13:45:10.000-03:00".
// Read: "yyyy-mm-dd", optionally "T" (or a blank) and "hh:nn", ":ss", a
// fraction of any length (milliseconds kept), then "Z" or an offset "+hh:mm",
// "+hhmm" or "+hh"; a text with a zone is moved to local time, one without is
// taken as local time already.
#include <string>

#include "platform/DateTime.h"

namespace plat {

std::string DateToISO8601(TDateTime value);
// Its date part "yyyy-mm-dd" and time part "hh:nn:ss", with '-' and ':'
// whatever the process's separators are.
std::string DateToISODate(TDateTime value);
std::string TimeToISOTime(TDateTime value);
bool TryISO8601ToDate(const std::string& text, TDateTime& value);
// Throws EConvertError "'<text>' is not a valid ISO 8601 date".
TDateTime ISO8601ToDate(const std::string& text);
// A date-time as JSON readers recognise one inside a string: at least
// "yyyy-mm-ddThh:nn:ss" and only ISO 8601 after it.
bool IsISO8601DateTime(const std::string& text);

// The offset of local time from UTC at that local moment, in minutes.
int LocalOffsetMinutes(TDateTime localValue);

}  // namespace plat
