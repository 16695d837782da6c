#pragma once
// Dates and times read from text written in the process format: short date
// "dd/MM/yyyy" with FormatSettings' date separator, times with its time
// separator. Day, month and time fields may have one or two digits; a year
// of one or two digits is the year within 50 years of the current one.
//
//   date       d/m/yyyy | d/m/yy
//   time       h:n | h:n:s | h:n:s.zzz      (hours 0..23)
//   date-time  date | date blank time
//
// Blanks around the text are allowed; nothing else is.
#include <string>

#include "platform/DateTime.h"

namespace plat {

bool TryStrToDateTime(const std::string& text, TDateTime& value);
bool TryStrToDate(const std::string& text, TDateTime& value);
bool TryStrToTime(const std::string& text, TDateTime& value);

// Throw EConvertError "'<text>' is not a valid date and time" (likewise
// "... valid date", "... valid time").
TDateTime StrToDateTime(const std::string& text);
TDateTime StrToDate(const std::string& text);
TDateTime StrToTime(const std::string& text);

}  // namespace plat
