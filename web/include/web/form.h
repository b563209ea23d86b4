// Form fields of a request body (application/x-www-form-urlencoded) and of a query.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace web {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Name and value pairs in their order; "+" is a blank and %XX a byte. A pair without
// "=" has an empty value; malformed escapes are taken as they stand.
Fields ParseForm(std::string_view body);

// The first value of that name; empty when absent. found tells the two apart.
std::string FieldValue(const Fields& fields, std::string_view name, bool* found = nullptr);

}  // namespace web
