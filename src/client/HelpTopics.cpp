// The help texts. Each starts with its heading and a line of dashes.
#include "client/HelpTopics.h"

#include <array>

namespace velmo {

namespace {

std::string Text(std::string_view heading, std::string_view body) {
    std::string t(heading);
    t += '\n';
    t.append(heading.size(), '-');
    t += "\n\n";
    t += body;
    return t;
}

const char *const kMainScreen =
    "Connecting and logging on\n"
    "Press the Connect button (or choose Connect from the Options menu, F4) to "
    "open the connection to the server, then press Log On (F5). Both are also "
    "in the Options menu. The Connect button stays down while you are "
    "connected; press it again to disconnect.\n"
    "\n"
    "Before you log on for the first time, open Program Setup (F8) and enter "
    "the name and password of an account that you have already made with one "
    "of the service's games. The service's public visitor account needs no "
    "password.\n"
    "\n"
    "The main window\n"
    "The window has four areas:\n"
    "  - the chat screen (top), where the channel's talk and the server's "
    "messages appear;\n"
    "  - the whisper screen (below it), where the whispers you receive and "
    "send appear;\n"
    "  - the user list (right), the users in your channel with the icon of "
    "the game they use;\n"
    "  - the custom user list (bottom right), your own list of names.\n"
    "Each area has its own menu: click it with the right mouse button. The "
    "user lists' menus copy, whois, squelch, kick and ban the selected user; "
    "the custom list's menu also adds and deletes names; the screens' menu "
    "lists the users, asks the time, rejoins, resigns, clears the screen or "
    "saves it to a file.\n"
    "\n"
    "Text files\n"
    "A text file can be read into the channel line by line, or whispered to "
    "one user. Open it with Text Files... (F10) or Open Text File (Ctrl+F3). "
    "Keep every line to 255 characters at most, and a little less when the "
    "file is whispered, since the whisper command itself takes room in the "
    "line.\n"
    "\n"
    "Sending\n"
    "Type in the line at the bottom and choose how it goes out:\n"
    "  Send     - says the text in the channel (Enter does the same);\n"
    "  Whisper  - whispers the text to the user selected in a list;\n"
    "  Emote    - shows the text as an action of yours (as /me does).\n"
    "\n"
    "Whisper windows\n"
    "Choose Chat Window from a user list's menu to open a private window for "
    "that user. What you type there is whispered to that user, and the "
    "user's whispers appear there instead of on the whisper screen.\n";

const char *const kConnection =
    "Name and password\n"
    "Enter the name and password of an account already set up with one of "
    "the service's games, or the service's public visitor account.\n"
    "\n"
    "Server\n"
    "Choose a server from the list, or type its address.\n"
    "\n"
    "Channel\n"
    "After logging on you are in the channel the server puts you in (the "
    "headless bot joins the chat file's home channel); use Join Channel (F6) "
    "to go elsewhere.\n"
    "\n"
    "Owners\n"
    "The owner list holds the users who may control the bot by whispering "
    "commands to it. Type a name and press Add; select a name and press "
    "Delete to remove it, or Clear to empty the list. Owners may whisper:\n"
    "\n"
    "  /say <message>      The bot says the message out loud. It may hold\n"
    "                      service commands such as /squelch and /me.\n"
    "  /squelch <user>     Squelches the user: the bot no longer hears, and\n"
    "                      so no longer answers, that user.\n"
    "  /unsquelch <user>   The opposite of /squelch.\n"
    "  /ban <user>         Bans the user.\n"
    "  /unban <user>       The opposite of /ban.\n"
    "  /kick <user>        Kicks the user out of the channel.\n"
    "  /close              Disconnects the bot.\n"
    "  /ban on, /ban off   Turns auto-ban on or off.\n"
    "  /at on, /at off     Turns the response to excessive @ characters on\n"
    "                      or off.\n"
    "  /repeat on, /repeat off\n"
    "                      Turns the response to repeated messages on or off.\n"
    "  /caps on, /caps off Turns the response to excessive capitals on or\n"
    "                      off.\n"
    "  /response on, /response off\n"
    "                      Turns the responses to incoming events on or off.\n"
    "  /join on, /join off Turns the response to user join on or off.\n"
    "  /add <user>         Adds the user to the owner list.\n"
    "  /delete <user>      Deletes the user from the owner list.\n"
    "  /addban             Adds a user to the list of people NOT banned when\n"
    "                      auto-ban is on.\n"
    "  /deleteban          Removes a user from that list.\n"
    "  /exec [filename]    Executes a text file; without a file name, the\n"
    "                      file that is loaded.\n"
    "  /setuser [name]     Sets the user a text file is whispered to;\n"
    "                      /clearuser makes the file be read out loud.\n"
    "  /stop               Stops the execution of a text file.\n";

const char *const kGeneralOptions =
    "Respond to Incoming Events\n"
    "The master switch. It must be on for any response, timed phrase or ban "
    "to work; with it off the program is a plain chat client.\n"
    "\n"
    "Whois on Join\n"
    "Sends /whois for every user who joins the channel. Take care: together "
    "with logging account numbers, the account list grows with every user "
    "who joins.\n"
    "\n"
    "Chat Icons\n"
    "Shows the icon of each user's game in the user list.\n"
    "\n"
    "Auto-Rejoin\n"
    "Joins the channel again when you are kicked out of it.\n"
    "\n"
    "Enter/Leave Notification\n"
    "Writes a line on the chat screen when a user enters or leaves the "
    "channel.\n"
    "\n"
    "Log and Display Account Numbers\n"
    "Keeps the account numbers that /whois answers report, and shows them "
    "on the screen.\n"
    "\n"
    "Pop-up Hints\n"
    "Shows a short hint when the mouse rests on a button or field.\n"
    "\n"
    "Double-Clicking a User Should\n"
    "What a double-click on a name in a user list does:\n"
    "  1. Squelch user\n"
    "  2. Copy name to entry\n"
    "  3. Whois user\n"
    "  4. Kick user\n"
    "  5. Ban user\n"
    "  6. Open whisper window\n"
    "\n"
    "Text File Delay\n"
    "The seconds between two lines of a text file read into the channel. Use "
    "4 seconds or more, or the server may take the file for flooding.\n";

const char *const kResponses =
    "Phrases\n"
    "When someone in the channel says a line that holds a phrase of the "
    "list, the bot answers. Type the phrase and up to three responses and "
    "press Add; Delete and Clear remove phrases. When a phrase has more than "
    "one response, the bot picks one of them at random each time.\n"
    "\n"
    "Whispered phrases\n"
    "The same for whispers: a whisper that holds a phrase of this list is "
    "answered with one of its responses.\n"
    "\n"
    "Response commands\n"
    "A response may also start a text file, followed by the file's path:\n"
    "  /whispertext <path>  whispers the text file to the user who triggered\n"
    "                       the response;\n"
    "  /text <path>         reads the text file out loud in the channel.\n";

const char *const kUserJoin =
    "Response to user join\n"
    "Add a user's name with up to three responses, and the bot greets that "
    "user with one of them on joining the channel. Responses set for the "
    "name ANY USER greet every user who joins.\n"
    "\n"
    "Special responses\n"
    "The bot can answer three kinds of misbehaviour: excessive capitals, "
    "excessive @ characters, and repeated messages. Choose the case, tick "
    "Respond to this event and enter up to three responses.\n";

const char *const kChannelOp =
    "Auto-ban\n"
    "While the bot is channel operator and Use Auto-Ban is on, it bans "
    "everyone who joins and is NOT on the Do Not Ban list. Add the names "
    "that may stay to that list.\n";

const char *const kTimers =
    "Timed phrases\n"
    "A timed phrase is said in the channel again and again at its interval: "
    "a phrase with an interval of 10 seconds is said every 10 seconds. Type "
    "the phrase, set the interval and press Add. Respond to timer events "
    "must be on.\n";

const std::array<std::string, kHelpTopicCount> &Texts() {
    static const std::array<std::string, kHelpTopicCount> texts = {
        Text("Main Screen Help", kMainScreen),
        Text("Setup Screen (connection) Help", kConnection),
        Text("Setup Screen (general options) Help", kGeneralOptions),
        Text("Setup Screen (responses) Help", kResponses),
        Text("Setup Screen (special case/user join) Help", kUserJoin),
        Text("Setup Screen (Channel op) Help", kChannelOp),
        Text("Setup Screen (Timers) Help", kTimers),
    };
    return texts;
}

} // namespace

int SetupPageHelpTopic(int pageIndex) {
    constexpr int pages = int(std::size(kSetupPageCaptions));
    if (pageIndex < 0 || pageIndex >= pages)
        return kMainScreenHelp;
    return kFirstSetupHelp + pageIndex;
}

int SetupPageHelpTopic(std::string_view pageCaption) {
    for (size_t i = 0; i < std::size(kSetupPageCaptions); ++i)
        if (kSetupPageCaptions[i] == pageCaption)
            return SetupPageHelpTopic(int(i));
    return kMainScreenHelp;
}

const std::string &HelpText(int topic) {
    static const std::string none;
    if (topic < 1 || topic > kHelpTopicCount)
        return none;
    return Texts()[size_t(topic - 1)];
}

std::string HelpHeading(int topic) {
    const std::string &t = HelpText(topic);
    return t.substr(0, t.find('\n'));
}

std::string AboutVersionLine(const std::string &version) {
    return ("Version " + version).substr(0, 18);
}

} // namespace velmo
