// Talk and the slash commands of ChatWorld.
#include "ChatWorld.h"

#include "Text.h"

#include <algorithm>
#include <ctime>

namespace chatserver {

namespace {
// Shared by whisper, whois, squelch, unsquelch and operatorTarget when a name matches no session
// in online_, which is keyed by lower-cased unique name.
constexpr std::string_view NotLoggedOn = "That user is not logged on.";
constexpr std::string_view NotOperator = "You are not a channel operator.";
} // namespace

std::string ChatWorld::awayText(const Session &s) {
    return s.name + " is away (" + (s.awayReason.empty() ? "no reason given" : s.awayReason) + ")";
}

// The speaker gets no echo of its own talk. The quota was already charged in handleLine before
// this runs. Each line is built per listener because flagsFor depends on that listener's squelch
// list.
void ChatWorld::talk(Session &s, std::string_view text) {
    Channel *c = s.channel;
    if (c == nullptr || c->isVoid)
        return; // nobody hears a user in the void
    for (const Session *m : c->members)
        if (m != &s && !squelches(*m, s))
            send(*m, textLine("1005 TALK", *m, s, text));
}

// Drops the '/' and lower-cases the first word, so "/W" and "/w" both reach cmdWhisper. The rest
// of the line, as takeWord leaves it in args, goes to the handler; whoami passes the caller's own
// name instead.
void ChatWorld::command(Session &s, std::string_view line) {
    std::string_view args = line.substr(1);
    const std::string word = lowerCase(takeWord(args));
    if (word == "msg" || word == "m" || word == "w" || word == "whisper")
        cmdWhisper(s, args);
    else if (word == "me" || word == "emote")
        cmdEmote(s, args);
    else if (word == "join" || word == "j")
        cmdJoin(s, args);
    else if (word == "rejoin")
        cmdRejoin(s);
    else if (word == "whois" || word == "whereis" || word == "where")
        cmdWhois(s, args);
    else if (word == "whoami")
        cmdWhois(s, s.name);
    else if (word == "squelch" || word == "ignore")
        cmdSquelch(s, args);
    else if (word == "unsquelch" || word == "unignore")
        cmdUnsquelch(s, args);
    else if (word == "away")
        cmdAway(s, args);
    else if (word == "kick")
        cmdKick(s, args);
    else if (word == "ban")
        cmdBan(s, args);
    else if (word == "unban")
        cmdUnban(s, args);
    else if (word == "designate")
        cmdDesignate(s, args);
    else if (word == "resign")
        cmdResign(s);
    else if (word == "users")
        cmdUsers(s);
    else if (word == "time")
        cmdTime(s);
    else if (word == "who")
        cmdWho(s, args);
    else if (word == "help" || word == "?")
        cmdHelp(s);
    else
        error(s, "That is not a valid command. Type /help or /? for more info.");
}

// The checks run in a fixed order: a name is given, that user is online, then there is text. Each
// failure sends its own error and stops.
void ChatWorld::cmdWhisper(Session &s, std::string_view args) {
    const std::string_view targetName = takeWord(args);
    if (targetName.empty()) {
        error(s, "Who do you want to whisper to?");
        return;
    }
    Session *target = findOnline(targetName);
    if (target == nullptr) {
        error(s, NotLoggedOn);
        return;
    }
    if (args.empty()) {
        error(s, "What do you want to say?");
        return;
    }
    // A squelched sender's whisper is dropped without notice; the 1010 echo below still goes out,
    // so the sender cannot tell.
    if (!squelches(*target, s))
        send(*target, textLine("1004 WHISPER", *target, s, args));
    send(s, textLine("1010 WHISPER", s, *target, args));
    if (target->away)
        info(s, awayText(*target));
}

// For "/me waves", handleLine has already charged the whole line, and this charges "waves" again.
// In the void, only the sender sees the emote.
void ChatWorld::cmdEmote(Session &s, std::string_view text) {
    if (text.empty()) {
        error(s, "What do you want to emote?");
        return;
    }
    // The emote's text is charged once more, on top of the whole command line.
    if (!chargeQuota(s, text))
        return;
    Channel *c = s.channel;
    if (c == nullptr || c->isVoid) {
        send(s, textLine("1023 EMOTE", s, s, text));
        return;
    }
    // The sender always gets its own emote. Every other member gets it unless they squelch the
    // sender.
    for (const Session *m : c->members)
        if (m == &s || !squelches(*m, s))
            send(*m, textLine("1023 EMOTE", *m, s, text));
}

// With evenIfSame false, joining the current channel does nothing. moveTo trims the name, cuts it
// to 31 bytes and refuses banned users.
void ChatWorld::cmdJoin(Session &s, std::string_view args) {
    moveTo(s, args, false);
}

// In a real channel this leaves and re-enters the same channel. If the user was operator with
// others present, the op passes on and the user comes back as a plain member at the end of the
// list. If the user was alone, the channel is deleted and re-created with them as operator again.
void ChatWorld::cmdRejoin(Session &s) {
    if (s.channel != nullptr && !s.channel->isVoid) {
        moveTo(s, s.channel->name, true);
        return;
    }
    // From the void, back to where a kick or ban took the user from.
    moveTo(s, s.lastChannel.empty() ? options_.defaultChannel : s.lastChannel, true);
}

// Only the first word counts. Every session of one account shows the same number, because
// accountNumberFor keys on the lower-cased account.
void ChatWorld::cmdWhois(Session &s, std::string_view args) {
    const std::string_view name = takeWord(args);
    if (name.empty()) {
        error(s, "Who do you want to know about?");
        return;
    }
    const Session *target = findOnline(name);
    if (target == nullptr) {
        error(s, NotLoggedOn);
        return;
    }
    const std::string where = target->channel != nullptr ? target->channel->name : "no channel";
    info(s, target->name + " is using VelmoChat in the channel " + where + ".");
    info(s, target->name + " is logged on from account #" + std::to_string(target->accountNumber) +
                ".");
    if (target->away)
        info(s, awayText(*target));
}

// Entries are lower-cased unique names, so squelching the '#2' session of an account leaves its
// other session audible. Squelching the same user twice adds no second entry but still confirms.
void ChatWorld::cmdSquelch(Session &s, std::string_view args) {
    const std::string_view name = takeWord(args);
    const Session *target = findOnline(name);
    if (target == nullptr) {
        error(s, NotLoggedOn);
        return;
    }
    if (target == &s) {
        error(s, "You can't squelch yourself.");
        return;
    }
    if (!squelches(s, *target)) {
        if (s.squelched.size() >= MaxListEntries) {
            error(s, "Your squelch list is full.");
            return;
        }
        s.squelched.push_back(lowerCase(target->name));
    }
    info(s, target->name + " has been squelched.");
    // The 1009 USER line lets the client redraw the target with the 0x20 flag, but only if both
    // share a channel other than the void.
    if (target->channel != nullptr && target->channel == s.channel && !s.channel->isVoid)
        send(s, userLine("1009 USER", s, *target));
}

// Works for a name that is no longer online, as long as it is still on the list. The confirmation
// then uses the spelling typed.
void ChatWorld::cmdUnsquelch(Session &s, std::string_view args) {
    const std::string_view name = takeWord(args);
    const std::string key = lowerCase(name);
    const Session *target = findOnline(name);
    const auto it = std::find(s.squelched.begin(), s.squelched.end(), key);
    if (it == s.squelched.end() && target == nullptr) {
        error(s, NotLoggedOn);
        return;
    }
    if (it != s.squelched.end())
        s.squelched.erase(it);
    // Confirmed with the name as the user knows it.
    info(s, (target != nullptr ? target->name : std::string(name)) + " has been unsquelched.");
    if (target != nullptr && target->channel != nullptr && target->channel == s.channel &&
        !s.channel->isVoid)
        send(s, userLine("1009 USER", s, *target));
}

// An empty argument clears the away mark only if it was set. Otherwise a new mark is set, or
// replaces the old reason. An empty reason is later shown as "no reason given".
void ChatWorld::cmdAway(Session &s, std::string_view args) {
    args = trimBlanks(args);
    if (args.empty() && s.away) {
        s.away = false;
        s.awayReason.clear();
        info(s, "You are no longer marked as away.");
        return;
    }
    s.away = true;
    s.awayReason = std::string(args);
    info(s, "You are now marked as being away.");
}

// The void never has an operator, so users there always get NotOperator. A non-null result is
// another online session in the caller's channel.
ChatWorld::Session *ChatWorld::operatorTarget(Session &s, std::string_view name) {
    Channel *c = s.channel;
    if (c == nullptr || c->op != &s) {
        error(s, NotOperator);
        return nullptr;
    }
    if (name.empty()) {
        error(s, "Which user do you mean?");
        return nullptr;
    }
    Session *target = findOnline(name);
    if (target == nullptr) {
        error(s, NotLoggedOn);
        return nullptr;
    }
    if (target == &s) {
        error(s, "You can't do that to yourself.");
        return nullptr;
    }
    if (target->channel != c) {
        error(s, "That user is not in this channel.");
        return nullptr;
    }
    return target;
}

// The caller stays in the channel, so c survives throwOut. The announcement goes out after the
// victim has left, so the victim hears only victimText. Any text after the name is added as the
// reason.
void ChatWorld::cmdKick(Session &s, std::string_view args) {
    Session *victim = operatorTarget(s, takeWord(args));
    if (victim == nullptr)
        return;
    Channel &c = *s.channel;
    std::string victimText = s.name + " kicked you out of the channel!";
    if (!args.empty())
        victimText += " (" + std::string(args) + ")";
    const std::string victimName = victim->name;
    throwOut(*victim, victimText);
    infoToChannel(c, victimName + " has been kicked by " + s.name + ".");
}

// Unlike kick, the name need not be online or present, and it is stored so that moveTo refuses it
// later. The self-check compares both the unique name and the account, which keeps the operator
// out of the victims and the channel alive.
void ChatWorld::cmdBan(Session &s, std::string_view args) {
    const std::string name(takeWord(args));
    Channel *c = s.channel;
    if (c == nullptr || c->op != &s) {
        error(s, NotOperator);
        return;
    }
    if (name.empty()) {
        error(s, "Which user do you mean?");
        return;
    }
    const std::string key = lowerCase(name);
    if (key == lowerCase(s.name) || key == lowerCase(s.account)) {
        error(s, "You can't do that to yourself.");
        return;
    }
    if (std::find(c->bans.begin(), c->bans.end(), key) == c->bans.end()) {
        if (c->bans.size() >= MaxListEntries) {
            error(s, "The ban list of this channel is full.");
            return;
        }
        c->bans.push_back(key);
    }
    // Every session the ban covers leaves (a ban of an account covers Ann#2 too).
    const Session *named = findOnline(name);
    const std::string shownName = named != nullptr ? named->name : name;
    std::string victimText = s.name + " banned you from the channel!";
    if (!args.empty())
        victimText += " (" + std::string(args) + ")";
    // Victims are gathered first because throwOut erases from c->members, which would break a loop
    // over it. A ban on an account name also catches that account's '#2' session.
    std::vector<Session *> victims;
    for (Session *m : c->members)
        if (isBanned(*c, *m))
            victims.push_back(m);
    for (Session *v : victims)
        throwOut(*v, victimText);
    infoToChannel(*c, shownName + " has been banned by " + s.name + ".");
}

// The lower-cased name must match a stored entry. An empty name is reported as not banned, and the
// announcement repeats the name as typed.
void ChatWorld::cmdUnban(Session &s, std::string_view args) {
    const std::string name(takeWord(args));
    Channel *c = s.channel;
    if (c == nullptr || c->op != &s) {
        error(s, NotOperator);
        return;
    }
    const auto it = std::find(c->bans.begin(), c->bans.end(), lowerCase(name));
    if (name.empty() || it == c->bans.end()) {
        error(s, "That user is not banned.");
        return;
    }
    c->bans.erase(it);
    infoToChannel(*c, name + " has been unbanned by " + s.name + ".");
}

// setOperator clears the heir when the heir becomes operator, and leaveChannel clears it when the
// heir leaves.
void ChatWorld::cmdDesignate(Session &s, std::string_view args) {
    Session *heir = operatorTarget(s, takeWord(args));
    if (heir == nullptr)
        return;
    s.channel->heir = heir;
    info(s, heir->name + " is your new designated heir.");
}

// The designated heir takes over; if there is none, the member who joined earliest after the
// caller does. When the caller is alone, it stays operator.
void ChatWorld::cmdResign(Session &s) {
    Channel *c = s.channel;
    if (c == nullptr || c->op != &s) {
        error(s, NotOperator);
        return;
    }
    Session *next = c->heir;
    if (next == nullptr) {
        for (Session *m : c->members) {
            if (m != &s) {
                next = m;
                break;
            }
        }
    }
    if (next == nullptr) {
        error(s, "There is nobody in this channel to take over.");
        return;
    }
    setOperator(*c, next);
    info(s, "You are no longer a channel operator.");
}

// Connections still logging on are not counted. The void is not in channels_, so it is left out of
// the channel count.
void ChatWorld::cmdUsers(Session &s) {
    std::size_t users = 0;
    for (const auto &[id, session] : sessions_)
        if (session->state == State::LoggedOn)
            ++users;
    info(s, "There are currently " + std::to_string(users) + " users in " +
                std::to_string(channels_.size()) + " channels.");
}

// If localtime_r fails, the buffer keeps "unknown".
void ChatWorld::cmdTime(Session &s) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char buf[64] = "unknown";
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(buf, sizeof buf, "%a %b %d %H:%M:%S %Y", &local);
    info(s, std::string("Server time: ") + buf);
}

// With no argument this lists the caller's own channel. The void is refused, so its members are
// never listed.
void ChatWorld::cmdWho(Session &s, std::string_view args) {
    args = trimBlanks(args);
    const Channel *c = args.empty() ? s.channel : findChannel(cutBytes(args, MaxChannelNameLength));
    if (c == nullptr || c->isVoid) {
        error(s, "That channel does not exist.");
        return;
    }
    info(s, "Users in channel " + c->name + ":");
    // Two names a line; the operator in brackets.
    std::string line;
    std::size_t onLine = 0;
    for (const Session *m : c->members) {
        const std::string shown = m == c->op ? "[" + m->name + "]" : m->name;
        line += onLine == 0 ? shown : ", " + shown;
        if (++onLine == 2) {
            info(s, line);
            line.clear();
            onLine = 0;
        }
    }
    if (onLine != 0)
        info(s, line);
}

// The listed names must match the words accepted in command, or /help points users at commands
// that do not exist.
void ChatWorld::cmdHelp(Session &s) {
    static constexpr std::string_view lines[] = {
        "Chat commands:",
        "/msg, /w, /whisper <user> <text>   /me, /emote <text>   /join <channel>   /rejoin",
        "/whois <user>   /whoami   /squelch <user>   /unsquelch <user>   /away [reason]",
        "/who [channel]   /users   /time",
        "Operators: /kick <user>   /ban <user>   /unban <user>   /designate <user>   /resign",
    };
    for (const std::string_view line : lines)
        info(s, line);
}

} // namespace chatserver
