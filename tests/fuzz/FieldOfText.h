#pragma once
// A query field holding a given text as the server would send it for a
// column of the given type, built without a server: libpq can make a result
// by hand, and the field then reads it as it reads any result.
#include <libpq-fe.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/PgQuery.h"

inline plat::PgField FieldOfText(unsigned typeOid, const std::string& text) {
    PGresult* res = PQmakeEmptyPGresult(nullptr, PGRES_TUPLES_OK);
    if (!res) std::abort();
    auto result = std::make_shared<const plat::PgResult>(res);  // owns res from here on
    char name[] = "valor";
    PGresAttDesc column{};
    column.name = name;
    column.typid = typeOid;
    column.typlen = -1;
    column.atttypmod = -1;
    if (!PQsetResultAttrs(res, 1, &column) ||
        !PQsetvalue(res, 0, 0, const_cast<char*>(text.data()), static_cast<int>(text.size())))
        std::abort();
    return plat::PgField(result, 0, 0);
}
