// TBotEngine: the commands whispered to the bot by its owners, and the two
// requests anybody may whisper: "/version" and a peer's "/url ".
#include "bot/BotEngine.h"

#include "bot/BotHost.h"
#include "bot/ChatDefs.h"
#include "bot/UrlExchange.h"
#include "platform/AsciiText.h"
#include "platform/Version.h"

#include <algorithm>
#include <cstring>

namespace velmo {

using namespace ascii;

namespace {

constexpr size_t kVersionReplyMax = 28;

bool InList(const std::vector<std::string> &list, const std::string &name) {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string &n) { return SameText(n, name); });
}

// Removes the first entry equal to name (any case); true when one was removed.
bool RemoveFirst(std::vector<std::string> &list, const std::string &name) {
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const std::string &n) { return SameText(n, name); });
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

// The on/off switches: the whole (lower-cased) text, the setting and the reply.
struct SwitchRow {
    const char *Text;
    void (TChatSettings::*Set)(bool);
    bool Value;
    const char *Reply;
};

constexpr SwitchRow kSwitches[] = {
    {"/response on", &TChatSettings::SetDoResponse, true, "<responses on>"},
    {"/response off", &TChatSettings::SetDoResponse, false, "<responses off>"},
    {"/phrase on", &TChatSettings::SetRespondToPhrases, true, "<phrase response on>"},
    {"/phrase off", &TChatSettings::SetRespondToPhrases, false, "<phrase response off>"},
    {"/timer on", &TChatSettings::SetDoTimer, true, "<timer response on>"},
    {"/timer off", &TChatSettings::SetDoTimer, false, "<timer response off>"},
    {"/ban on", &TChatSettings::SetAutoBan, true, "<banning on>"},
    {"/ban off", &TChatSettings::SetAutoBan, false, "<banning off>"},
    {"/at on", &TChatSettings::SetRespondToAtSigns, true, "<@ response on>"},
    {"/at off", &TChatSettings::SetRespondToAtSigns, false, "<@ response off>"},
    {"/repeat on", &TChatSettings::SetRespondToRepeats, true, "<repeat response on>"},
    {"/repeat off", &TChatSettings::SetRespondToRepeats, false, "<repeat response off>"},
    {"/cap off", &TChatSettings::SetRespondToCaps, false, "<cap response off>"},
    {"/cap on", &TChatSettings::SetRespondToCaps, true, "<cap response on>"},
    {"/joinres on", &TChatSettings::SetRespondToJoin, true, "<user join response on>"},
    {"/joinres off", &TChatSettings::SetRespondToJoin, false, "<user join response off>"},
};

// Commands that only pass an argument on to the server: the command word (a
// prefix of the lower-cased text), where the argument starts (1-based), the
// server command and the reply's opening.
struct ServerRow {
    const char *Word;
    size_t ArgFrom;
    const char *Command;
    const char *Reply;
};

constexpr ServerRow kServerCommands[] = {
    {"/join", 7, "/join ", "<joining "},
    {"/squelch", 10, "/squelch ", "<squelching "},
    {"/unsquelch", 12, "/unsquelch ", "<unsquelching "},
    {"/kick", 7, "/kick ", "<kicking "},
    {"/ban", 6, "/ban ", "<banning "},
    {"/unban", 8, "/unban ", "<unbanning "},
};

} // namespace

void TBotEngine::HandleOwnerCommand(const std::string &user, const std::string &text) {
    // Own copies: the offer below may wait in a modal box while further events run.
    const std::string u = user;
    const std::string t = text;
    std::string reply;
    std::string command;

    if (t == "/version") {
        reply = std::string(kProgramName) + " version " + kProgramVersion;
        reply.resize(std::min(reply.size(), kVersionReplyMax));
    }

    UrlOfferCheck(u, t);

    if (InList(data_.OwnerList, u))
        RunOwnerCommand(u, t, command, reply);

    if (!command.empty())
        host_.SendText(command + "\r");
    if (!reply.empty())
        host_.SendText("/msg " + u + " " + reply + "\r");
}

void TBotEngine::RunOwnerCommand(const std::string &user, const std::string &text,
                                 std::string &command, std::string &reply) {
    const std::string lower = LowerCase(text);
    TChatSettings &s = data_.ChatSettings;

    // Rows matched on the whole text come first: "/ban on" is only a switch, never
    // "/ban" with the argument "on".
    for (const SwitchRow &row : kSwitches) {
        if (lower == row.Text) {
            (s.*row.Set)(row.Value);
            reply = row.Reply;
            return;
        }
    }
    if (lower == "/clearuser") {
        host_.SetBatchUser(std::string());
        reply = "<User Cleared>";
        return;
    }
    if (lower == "/close") {
        host_.RequestClose(user);
        return;
    }
    if (lower == "/stop") {
        host_.StopPlaying();
        reply = "Text file stopped.";
        return;
    }
    if (lower == "/reset") {
        host_.ResetToBeginning();
        reply = "Restarting file";
        return;
    }

    // Prefix rows: the argument starts at a fixed character, whatever stands there.
    auto arg = [&](size_t from) { return FromChar(lower, from); };
    auto starts = [&](const char *word) { return lower.compare(0, std::strlen(word), word) == 0; };

    if (starts("/exec")) {
        const std::string file = arg(7);
        if (!file.empty()) {
            const int index = host_.GetBatchIndex();
            if (host_.ReadTextFile(file)) {
                host_.StartPlaying();
                reply = "Executing: " + file;
            } else {
                host_.SetBatchIndex(index); // a failed load leaves the position alone
                reply = "Could not open text file";
            }
        } else if (const std::string current = host_.GetBatchFile(); !current.empty()) {
            host_.StartPlaying();
            reply = "Executing file: " + current;
        } else {
            reply = "No text file open.";
        }
        return;
    }
    if (starts("/setuser ")) {
        const std::string target = arg(10);
        host_.SetBatchUser(target);
        reply = "<setting user: " + target + ">";
        return;
    }
    if (starts("/addban")) {
        const std::string name = arg(9);
        data_.NoBanList.push_back(name);
        host_.SetSettingsChanged();
        reply = "<adding " + name + ">";
        return;
    }
    if (starts("/deleteban")) {
        const std::string name = arg(12);
        if (RemoveFirst(data_.NoBanList, name))
            host_.SetSettingsChanged();
        reply = "<deleting " + name + ">";
        return;
    }
    if (starts("/add ")) {
        const std::string name = arg(6);
        data_.OwnerList.push_back(name);
        host_.SetSettingsChanged();
        reply = "<adding " + name + ">";
        return;
    }
    if (starts("/delete ")) {
        const std::string name = arg(9);
        if (RemoveFirst(data_.OwnerList, name))
            host_.SetSettingsChanged();
        reply = "<deleting " + name + ">";
        return;
    }
    if (starts("/say")) {
        // The one argument taken from the text as received, so its case is kept.
        const std::string said = FromChar(text, 6);
        command = said;
        if (!said.empty() && said[0] != '/')
            host_.WriteScreenLine(BotScreen::ChatScreen, "<" + host_.GetBotName() + "> ",
                                  s.YourNameColor(), said, s.TextColor(), std::string(), 0);
        reply = "<saying " + said + ">";
        return;
    }
    for (const ServerRow &row : kServerCommands) {
        if (starts(row.Word)) {
            const std::string a = arg(row.ArgFrom);
            command = row.Command + a;
            reply = row.Reply + a + ">";
            return;
        }
    }
}

void TBotEngine::UrlOfferCheck(const std::string &user, const std::string &text) {
    if (!StartsWithText(text, "/url "))
        return;
    const std::string address = FromChar(text, 6);
    const TChatSettings &s = data_.ChatSettings;
    // Only web addresses are ever offered: the opener would start whatever else a
    // remote user sends (a local file, a program). Other addresses are reported.
    // The question's modal loop goes on handling whispers; without this a burst of
    // addresses would stack one question inside the other.
    if (s.AcceptUrls() && IsOpenableUrl(address) && !offerOpen_) {
        struct Open {
            bool &flag;
            explicit Open(bool &f) : flag(f) { flag = true; }
            ~Open() { flag = false; }
        } open(offerOpen_);
        host_.OfferUrl(user, address);
        return;
    }
    host_.WriteScreenLine(BotScreen::WhisperScreen, UrlReportLine(user, address), s.InfoColor(),
                          std::string(), 0, std::string(), 0);
}

} // namespace velmo
