#include "ChatWorld.h"

#include "Text.h"

#include <algorithm>
#include <cstdio>

namespace chatserver {

namespace {

constexpr std::string_view ProductCode = "CHAT";

bool validName(std::string_view name) {
    if (name.empty() || name.size() > ChatWorld::MaxNameLength)
        return false;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        // Blanks would shift the fields of every line that carries the name;
        // '#' is how second sessions are told apart.
        if (c <= 0x20 || c == 0x7F || c == '"' || c == '#')
            return false;
    }
    return true;
}

} // namespace

ChatWorld::ChatWorld(WorldOptions options, Outbox &out) : options_(std::move(options)), out_(out) {
    void_.name = std::string(VoidChannel);
    void_.isVoid = true;
    if (options_.accounts) {
        // Accounts from the file are numbered in file order.
        for (const Account &a : options_.accounts->all())
            accountNumberFor(a.name);
    }
}

ChatWorld::~ChatWorld() = default;

void ChatWorld::open(SessionId id) {
    auto session = std::make_unique<Session>(id);
    const Session &s = *session;
    sessions_[id] = std::move(session);
    for (const std::string &line : options_.banner)
        send(s, line);
}

bool ChatWorld::receive(SessionId id, std::string_view bytes) {
    const auto it = sessions_.find(id);
    if (it == sessions_.end())
        return false;
    Session &s = *it->second;
    // The connection starts with the protocol byte 0x03, optionally followed
    // by 0x04 (no echo); they may arrive in separate reads.
    while (!bytes.empty() && (s.state == State::AwaitProtocol || s.state == State::AwaitEchoFlag)) {
        if (s.state == State::AwaitProtocol) {
            if (bytes.front() != '\x03')
                return false;
            s.state = State::AwaitEchoFlag;
            bytes.remove_prefix(1);
        } else {
            if (bytes.front() == '\x04')
                bytes.remove_prefix(1);
            s.state = State::AwaitName;
        }
    }
    const bool ok = s.lines.feed(bytes, [&](std::string_view line) {
        if (!s.hungUp)
            handleLine(s, line);
    });
    return ok && !s.hungUp;
}

void ChatWorld::close(SessionId id) {
    const auto it = sessions_.find(id);
    if (it == sessions_.end())
        return;
    Session &s = *it->second;
    if (s.state == State::LoggedOn) {
        leaveChannel(s);
        online_.erase(lowerCase(s.name));
    }
    sessions_.erase(it);
}

std::string ChatWorld::nameOf(SessionId id) const {
    const auto it = sessions_.find(id);
    return it == sessions_.end() ? std::string() : it->second->name;
}

// --- log-on -------------------------------------------------------------------------

void ChatWorld::handleLine(Session &s, std::string_view line) {
    switch (s.state) {
    case State::AwaitProtocol:
    case State::AwaitEchoFlag:
    case State::AwaitName:
        handleName(s, line);
        break;
    case State::AwaitPassword:
        handlePassword(s, line);
        break;
    case State::LoggedOn:
        line = cutBytes(line, MaxTalk);
        // The client ends its log-on with one more CR: empty lines say nothing.
        if (line.empty())
            break;
        // Commands are charged as talk is; a refused one does not run.
        if (!chargeQuota(s, line))
            break;
        if (line.front() == '/')
            command(s, line);
        else
            talk(s, line);
        break;
    }
}

void ChatWorld::handleName(Session &s, std::string_view line) {
    // A client that tries again after a refused log-on may send the protocol
    // bytes once more.
    while (!line.empty() && (line.front() == '\x03' || line.front() == '\x04'))
        line.remove_prefix(1);
    line = trimBlanks(line);
    if (line.empty())
        return; // the extra CR after a refused password, or a stray line end
    s.pendingName = std::string(cutBytes(line, MaxLine));
    s.state = State::AwaitPassword;
}

void ChatWorld::handlePassword(Session &s, std::string_view password) {
    const std::string name = std::move(s.pendingName);
    s.pendingName.clear();
    s.state = State::AwaitName;
    // Lines of code 1016 are not among the codes a chat client handles; their
    // quoted text starting with "LOGIN INCORRECT" is what tells it the log-on failed.
    if (!validName(name)) {
        send(s, "1016 FAIL \"LOGIN INCORRECT. A name is 1 to 32 characters, without blanks, "
                "'\"' or '#'.\"");
        return;
    }
    std::string account = name;
    if (options_.accounts) {
        const Account *a = options_.accounts->find(name);
        if (a == nullptr || a->password != password) {
            send(s, "1016 FAIL \"LOGIN INCORRECT.\"");
            return;
        }
        account = a->name;
    }
    logOn(s, account);
}

void ChatWorld::logOn(Session &s, const std::string &account) {
    s.account = account;
    s.name = uniqueNameFor(account);
    s.accountNumber = accountNumberFor(account);
    s.state = State::LoggedOn;
    online_[lowerCase(s.name)] = &s;
    send(s, "2010 NAME " + s.name);
    enterChannel(s, options_.defaultChannel);
}

std::string ChatWorld::uniqueNameFor(const std::string &account) const {
    if (!online_.contains(lowerCase(account)))
        return account;
    for (std::size_t n = 2;; ++n) {
        std::string candidate = account + "#" + std::to_string(n);
        if (!online_.contains(lowerCase(candidate)))
            return candidate;
    }
}

int ChatWorld::accountNumberFor(const std::string &account) {
    const std::string key = lowerCase(account);
    const auto it = accountNumbers_.find(key);
    if (it != accountNumbers_.end())
        return it->second;
    const int number = nextAccountNumber_++;
    // Bound the table: a flood of made-up names gets numbers that are not kept.
    if (accountNumbers_.size() < 100000)
        accountNumbers_[key] = number;
    return number;
}

bool ChatWorld::chargeQuota(Session &s, std::string_view text) {
    const Clock::time_point now = options_.clock ? options_.clock() : Clock::now();
    switch (s.quota.charge(text, now, options_.quota)) {
    case QuotaVerdict::Accepted:
        return true;
    case QuotaVerdict::TooLong:
        error(s, "Your line length quota has been exceeded!");
        return false;
    case QuotaVerdict::Refused:
        error(s, "Your message quota has been exceeded!");
        return false;
    case QuotaVerdict::Dropped:
        error(s, "Your message quota has been exceeded!");
        s.hungUp = true;
        return false;
    }
    return false;
}

// --- membership -------------------------------------------------------------------

ChatWorld::Session *ChatWorld::findOnline(std::string_view name) const {
    const auto it = online_.find(lowerCase(name));
    return it == online_.end() ? nullptr : it->second;
}

ChatWorld::Channel *ChatWorld::findChannel(std::string_view name) const {
    if (equalsNoCase(name, VoidChannel))
        return const_cast<Channel *>(&void_);
    const auto it = channels_.find(lowerCase(name));
    return it == channels_.end() ? nullptr : it->second.get();
}

bool ChatWorld::isBanned(const Channel &c, const Session &s) const {
    const std::string name = lowerCase(s.name);
    const std::string account = lowerCase(s.account);
    return std::any_of(c.bans.begin(), c.bans.end(),
                       [&](const std::string &b) { return b == name || b == account; });
}

void ChatWorld::leaveChannel(Session &s) {
    Channel *c = s.channel;
    if (c == nullptr)
        return;
    std::erase(c->members, &s);
    if (c->heir == &s)
        c->heir = nullptr;
    if (!c->isVoid) {
        // The leave shows the flags the user had in the channel (an operator's 0002).
        for (const Session *m : c->members)
            send(*m, userLine("1003 LEAVE", *m, s));
    }
    s.channel = nullptr;
    if (c->isVoid)
        return;
    if (c->members.empty()) {
        channels_.erase(lowerCase(c->name));
        return;
    }
    if (c->op == &s) {
        // The designated heir takes over; else whoever has been there longest.
        Session *next = c->heir != nullptr ? c->heir : c->members.front();
        c->op = nullptr;
        setOperator(*c, next);
    }
}

void ChatWorld::setOperator(Channel &c, Session *op) {
    Session *old = c.op;
    c.op = op;
    if (c.heir == op)
        c.heir = nullptr;
    for (const Session *m : c.members) {
        if (old != nullptr)
            send(*m, userLine("1009 USER", *m, *old));
        if (op != nullptr)
            send(*m, userLine("1009 USER", *m, *op));
    }
}

void ChatWorld::enterChannel(Session &s, std::string_view name) {
    Channel *c = findChannel(name);
    if (c == nullptr) {
        auto created = std::make_unique<Channel>();
        created->name = std::string(name);
        c = created.get();
        channels_[lowerCase(name)] = std::move(created);
    }
    s.channel = c;
    c->members.push_back(&s);
    if (!c->isVoid && c->members.size() == 1)
        c->op = &s; // the first user of a channel is its operator

    send(s, "1007 CHANNEL \"" + c->name + "\"");
    send(s, userLine("1001 USER", s, s));
    if (c->isVoid)
        return; // in the void nobody sees anybody
    for (const Session *m : c->members)
        if (m != &s)
            send(s, userLine("1001 USER", s, *m));
    for (const Session *m : c->members)
        if (m != &s)
            send(*m, userLine("1002 JOIN", *m, s));
}

void ChatWorld::moveTo(Session &s, std::string_view name, bool evenIfSame) {
    name = cutBytes(trimBlanks(name), MaxChannelNameLength);
    if (name.empty()) {
        error(s, "What channel do you want to join?");
        return;
    }
    Channel *target = findChannel(name);
    if (target != nullptr && target == s.channel && !evenIfSame)
        return;
    if (target != nullptr && isBanned(*target, s)) {
        error(s, "You are banned from that channel.");
        return;
    }
    // Keep the spelling of the channel that exists (the old one may vanish on leaving).
    const std::string channelName = target != nullptr ? target->name : std::string(name);
    leaveChannel(s);
    enterChannel(s, channelName);
}

void ChatWorld::throwOut(Session &victim, const std::string &victimText) {
    // The victim hears why before its channel changes, so a client that
    // rejoins on a kick still knows which channel it was in.
    info(victim, victimText);
    victim.lastChannel = victim.channel != nullptr ? victim.channel->name : std::string();
    leaveChannel(victim);
    enterChannel(victim, VoidChannel);
}

// --- output ---------------------------------------------------------------------------

void ChatWorld::send(const Session &s, std::string_view line) {
    out_.deliver(s.id, line);
}

void ChatWorld::info(const Session &s, std::string_view text) {
    send(s, "1018 INFO \"" + std::string(text) + "\"");
}

void ChatWorld::error(const Session &s, std::string_view text) {
    send(s, "1019 ERROR \"" + std::string(text) + "\"");
}

void ChatWorld::infoToChannel(const Channel &c, std::string_view text) {
    for (const Session *m : c.members)
        info(*m, text);
}

bool ChatWorld::squelches(const Session &viewer, const Session &subject) {
    const std::string name = lowerCase(subject.name);
    return std::find(viewer.squelched.begin(), viewer.squelched.end(), name) !=
           viewer.squelched.end();
}

std::string ChatWorld::flagsFor(const Session &viewer, const Session &subject) const {
    unsigned flags = 0;
    if (subject.channel != nullptr && subject.channel->op == &subject)
        flags |= 0x02; // channel operator
    if (squelches(viewer, subject))
        flags |= 0x20; // squelched, as the squelcher sees it
    if (flags == 0)
        flags = 0x10; // a plain chat user
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", flags);
    return buf;
}

std::string ChatWorld::userLine(std::string_view codeAndWord, const Session &viewer,
                                const Session &subject) const {
    std::string line(codeAndWord);
    line += ' ';
    line += subject.name;
    line += ' ';
    line += flagsFor(viewer, subject);
    if (!codeAndWord.starts_with("1009")) {
        line += " [";
        line += ProductCode;
        line += ']';
    }
    return line;
}

std::string ChatWorld::textLine(std::string_view codeAndWord, const Session &viewer,
                                const Session &subject, std::string_view text) const {
    std::string line(codeAndWord);
    line += ' ';
    line += subject.name;
    line += ' ';
    line += flagsFor(viewer, subject);
    line += " \"";
    line += text;
    line += '"';
    return line;
}

} // namespace chatserver
