#pragma once
#include <map>
#include <string>
#include <string_view>

#include "core/page/route.hpp"

namespace tavrel {

// The route for `path`; any path not in the table is replaced by "/".
Route resolveRoute(std::string_view path, std::map<std::string, std::string> query = {});

// Where a guest who asked for the guarded route `asked` signs in: "/auth", carrying the address
// asked for (as `next`) unless that is "/".
std::string signInPathFor(const Route& asked);

// Where the sign-in route `signIn` leads once the user is in: its `next` when that names a
// guarded page exactly, else "/".
std::string returnPathOf(const Route& signIn);

}  // namespace tavrel
