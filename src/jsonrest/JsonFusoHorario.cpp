#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "jsonrest/JsonConnection.h"
#include "platform/Clock.h"

int TJsonConnection::ObterBiasFusoHorario() {
    // The offset in force at the process clock's now, daylight saving
    // included, as the C library reads TZ or the system's zone.
    const time_t agora = std::chrono::system_clock::to_time_t(plat::SystemClock().Now());
    struct tm local {};
    if (!localtime_r(&agora, &local)) return 0;
    return static_cast<int>(local.tm_gmtoff / 60);
}

std::string TJsonConnection::ObterTimezoneOffset() {
    const int m = ObterBiasFusoHorario();
    const int a = std::abs(m);
    char texto[16];
    std::snprintf(texto, sizeof texto, "%s%.2d%.2d", m < 0 ? "-" : "+", a / 60, a % 60);
    return texto;
}
