#pragma once
// Finding a value inside a JSON document by a path: member names separated
// by ".", array positions as "[n]", a name with other characters as
// "['name']". "a.b", "a[0]", "OBJ[1].CODIGO", "['x.y']". An empty path is the
// document itself.
#include <string>

#include "platform/Json.h"

namespace plat {

// Null when the path names nothing there; EConvertError for a path that is
// not well formed.
const Json* FindJsonPath(const Json& root, const std::string& path);

}  // namespace plat
