// The user list lstUser as data: the names of the users in the channel in
// arrival order, with UserIconList, the icon index of each entry at the same
// position. The two lists change together only, so they never drift apart.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

class TUserList {
  public:
    // ImageList indexes of the product icons.
    static constexpr int kUnknownIcon = 0;
    static constexpr int kOperatorIcon = 4; // flags with '2' as their fourth character
    static constexpr int kSquelchedIcon = 6;

    // The icon of a product code ("CHAT" 1, "DRTL" 2, "STAR" 3, "DSHR" and
    // "SSHR" 5, "SEXP" 7, anything else 0).
    static int ProductIcon(const std::string &userType);
    // Whether the server's flag field marks a channel operator ('2' as its
    // fourth character).
    static bool OperatorFlags(const std::string &flags);
    // Whether the flag field (hexadecimal, as the server sends it) has the
    // squelch bit 0x20 set; nullopt when the field is not a hexadecimal number.
    static std::optional<bool> SquelchedFlags(const std::string &flags);

    const std::vector<std::string> &Items() const { return items_; }
    const std::vector<int> &UserIconList() const { return icons_; }
    size_t Count() const { return items_.size(); }

    // Position of the first entry equal to name without regard to (ASCII)
    // case, or -1.
    int IndexOf(const std::string &name) const;
    // Appends an entry; returns its position.
    size_t Add(const std::string &name, int icon);
    // The icon at index, 0 when there is none.
    int Icon(size_t index) const;
    void SetIcon(size_t index, int icon);
    void Delete(size_t index);
    void Clear();

  private:
    std::vector<std::string> items_;
    std::vector<int> icons_;
};

} // namespace velmo
