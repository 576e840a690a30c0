// The account store behind --accounts: one account a line, "name password".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chatserver {

struct Account {
    std::string name;     // as written in the file
    std::string password; // exact bytes; may be empty
};

class Accounts {
  public:
    // Reads FILE. Blank lines and lines starting with ';' are skipped; the name
    // is the first word, the password the rest of the line after the blanks
    // that follow it (trailing blanks and a CR are dropped). The first entry of
    // a name wins. Returns nothing when the file cannot be read.
    static std::optional<Accounts> load(const std::string &path, std::string *error);
    // The same from text already in memory.
    static Accounts parse(std::string_view text);

    // The account of `name` (ASCII case ignored), or nullptr.
    const Account *find(std::string_view name) const;
    const std::vector<Account> &all() const { return accounts_; }

  private:
    std::vector<Account> accounts_;
};

} // namespace chatserver
