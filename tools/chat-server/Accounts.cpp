#include "Accounts.h"

#include "Text.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace chatserver {

std::optional<Accounts> Accounts::load(const std::string &path, std::string *error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        if (error)
            *error = "cannot read " + path;
        return std::nullopt;
    }
    return parse(text.str());
}

Accounts Accounts::parse(std::string_view text) {
    Accounts result;
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        while (!line.empty() && isBlank(line.front()))
            line.remove_prefix(1);
        while (!line.empty() && isBlank(line.back()))
            line.remove_suffix(1);
        if (line.empty() || line.front() == ';')
            continue;
        std::size_t n = 0;
        while (n < line.size() && !isBlank(line[n]))
            ++n;
        std::string_view name = line.substr(0, n);
        std::string_view password = line.substr(n);
        while (!password.empty() && isBlank(password.front()))
            password.remove_prefix(1);
        if (result.find(name) == nullptr)
            result.accounts_.push_back({std::string(name), std::string(password)});
    }
    return result;
}

const Account *Accounts::find(std::string_view name) const {
    for (const Account &a : accounts_)
        if (equalsNoCase(a.name, name))
            return &a;
    return nullptr;
}

} // namespace chatserver
