// Log-on to the local chat server: the bytes the client sends, the channel
// listing it relies on, unique names and refused passwords.
#include "ServerFixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <unistd.h>

using namespace servertest;

namespace {

// Reads raw bytes until `count` CR LF line ends have arrived (bounded).
std::string readRawLines(int fd, int count) {
    // Counts CR LF pairs, not lines, so a line ended by a bare LF would not count toward `count`.
    // Returns whatever arrived by the five-second deadline or the first failed or closed read.
    std::string data;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto lineEnds = [&] {
        int n = 0;
        // The search resumes two bytes past each match, so each CR LF is counted once.
        for (std::size_t p = data.find("\r\n"); p != data.npos; p = data.find("\r\n", p + 2))
            ++n;
        return n;
    };
    while (lineEnds() < count && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // A poll timeout or error just loops again, until the deadline.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // Zero means the server closed the connection; a negative value is a read error.
        if (n <= 0)
            break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    return data;
}

} // namespace

TEST_F(ServerTest, ClientLogOnBytesGetNameChannelAndUserLinesEndedByCrLf) {
    LineClient ann(server.port());
    ASSERT_TRUE(ann.connected()) << ann.error();
    // The client's log-on: two protocol bytes, then name CR password CR, then one more CR.
    ASSERT_TRUE(ann.sendRaw(std::string("\x03\x04"
                                        "Ann\rsecret\r\r")));
    // Raw bytes are read so the test can check that every line ends in CR LF exactly.
    const std::string raw = readRawLines(ann.fd(), 3);
    EXPECT_EQ(raw, "2010 NAME Ann\r\n"
                   "1007 CHANNEL \"Chat\"\r\n"
                   "1001 USER Ann 0002 [CHAT]\r\n");

    // The second user sees itself first, then who was there; the first sees a join.
    User bob = logOn(server, "Bob");
    EXPECT_EQ(bob.name, "Bob");
    // The newcomer comes first, as 0010, then Ann, who has 0002 as the first in the channel.
    const std::vector<std::string> want{"1007 CHANNEL \"Chat\"", "1001 USER Bob 0010 [CHAT]",
                                        "1001 USER Ann 0002 [CHAT]"};
    EXPECT_EQ(bob.listing, want) << show(bob.listing);
    EXPECT_TRUE(ann.waitFor("1002 JOIN Bob 0010 [CHAT]")) << ann.transcriptText();

    // The third CR of the log-on is an empty line: it draws no error.
    auto rest = ann.sync();
    ASSERT_TRUE(rest) << ann.transcriptText();
    // No 1019 line means the third CR of the log-on was taken as an empty line, not as a command.
    EXPECT_FALSE(contains(*rest, "1019")) << show(*rest);
}

TEST(ChatServerLogOn, AcceptsEveryLineEndAndSplitReads) {
    struct Case {
        const char *what;
        std::vector<std::string> writes;
        const char *name;
    };
    // Each case expects plain "Ann", so the previous case's session must be gone before the next
    // one logs on.
    const std::vector<Case> cases{
        {"client bytes",
         {std::string("\x03\x04"
                      "Ann\rpw\r\r")},
         "Ann"},
        {"no echo byte, CR LF",
         {std::string("\x03"
                      "Ann\r\npw\r\n")},
         "Ann"},
        {"LF only",
         {std::string("\x03\x04"
                      "Ann\npw\n")},
         "Ann"},
        {"empty password",
         {std::string("\x03\x04"
                      "Guest\r\r\r")},
         "Guest"},
        {"protocol bytes apart", {"\x03", "\x04", "Ann\r", "pw\r\r"}, "Ann"},
        {"CR and LF in separate reads",
         {"\x03\x04"
          "Ann\r",
          "\npw\r", "\n"},
         "Ann"},
        {"one byte a write", {"\x03", "\x04", "A", "n", "n", "\r", "p", "\r", "\r"}, "Ann"},
    };
    // One server process serves every case, each on its own connection.
    ChatServerProcess server;
    ASSERT_TRUE(server.started()) << server.error();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LineClient client(server.port());
        ASSERT_TRUE(client.connected()) << client.error();
        for (const std::string &w : c.writes) {
            ASSERT_TRUE(client.sendRaw(w));
            // Give each write its own segment so the server really reads them apart.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(client.readLine(), "2010 NAME " + std::string(c.name)) << client.transcriptText();
        EXPECT_EQ(client.readLine(), "1007 CHANNEL \"Chat\"") << client.transcriptText();
        // No 1019 line means the stray LFs and empty lines each variant leaves are ignored.
        auto rest = client.sync();
        ASSERT_TRUE(rest) << client.transcriptText();
        EXPECT_FALSE(contains(*rest, "1019")) << show(*rest);
    }
}

TEST(ChatServerLogOn, ChannelOptionAndBannerLines) {
    ChatServerProcess server(
        {"--channel", "Lobby", "--banner", "Welcome to the local server", "--banner", "Have fun"});
    ASSERT_TRUE(server.started()) << server.error();
    LineClient c(server.port());
    // Banner lines come before log-on, without a code.
    EXPECT_EQ(c.readLine(), "Welcome to the local server");
    EXPECT_EQ(c.readLine(), "Have fun");
    // Log-on starts only after both banner lines have been read.
    ASSERT_TRUE(c.login("Ann"));
    EXPECT_EQ(c.readLine(), "2010 NAME Ann");
    EXPECT_EQ(c.readLine(), "1007 CHANNEL \"Lobby\"");
}

TEST_F(ServerTest, SecondSessionsOfANameGetNumberedNames) {
    User a1 = logOn(server, "Ann");
    User a2 = logOn(server, "Ann");
    // The third session typed "ann" and keeps that spelling. The number counts sessions of the
    // name whatever its case.
    User a3 = logOn(server, "ann");
    EXPECT_EQ(a1.name, "Ann");
    EXPECT_EQ(a2.name, "Ann#2");
    EXPECT_EQ(a3.name, "ann#3");
    // The other sessions are listed by their numbered names.
    EXPECT_TRUE(contains(a3.listing, "1001 USER Ann#2 0010 [CHAT]")) << show(a3.listing);

    // Names are told apart by their number: a whisper to ann#2 reaches the second.
    ASSERT_TRUE(a1.client.sendLine("/w ann#2 which one?"));
    // The whisper reaches only the second session. Its sender shows as plain "Ann" with 0002.
    EXPECT_TRUE(a2.client.waitFor("1004 WHISPER Ann 0002 \"which one?\""))
        << a2.client.transcriptText();
    auto rest = a3.client.sync();
    ASSERT_TRUE(rest);
    EXPECT_FALSE(contains(*rest, "WHISPER")) << show(*rest);

    // A freed number is given again.
    a2.client.close();
    ASSERT_TRUE(a1.client.waitFor("1003 LEAVE Ann#2")) << a1.client.transcriptText();
    // The lowest free number is reused, giving Ann#2 rather than Ann#4.
    User again = logOn(server, "Ann");
    EXPECT_EQ(again.name, "Ann#2");
}

TEST(ChatServerLogOn, NamesThatWouldBreakTheLinesAreRefused) {
    ChatServerProcess server;
    ASSERT_TRUE(server.started()) << server.error();
    LineClient c(server.port());
    // A '#', a double quote, and 33 bytes are each refused. The later 32-byte name is accepted, so
    // 32 is the longest allowed.
    for (const std::string &bad :
         std::vector<std::string>{"Ann#2", "A\"nn", std::string(33, 'x')}) {
        SCOPED_TRACE(bad);
        ASSERT_TRUE(c.login(bad));
        auto line = c.readLine();
        ASSERT_TRUE(line) << c.transcriptText();
        // Code 1016 with text that starts with LOGIN INCORRECT.
        EXPECT_EQ(codeOf(*line), 1016);
        EXPECT_TRUE(quotedText(*line).starts_with("LOGIN INCORRECT")) << *line;
    }
    // The connection is still open for a good name.
    ASSERT_TRUE(c.login(std::string(32, 'x')));
    EXPECT_EQ(c.readLine(), "2010 NAME " + std::string(32, 'x')) << c.transcriptText();
}

class AccountsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The directory name includes the process id, so separate test processes write separate
        // files.
        dir_ = std::filesystem::temp_directory_path() /
               ("chat-server-accounts-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        file_ = dir_ / "accounts.txt";
        std::ofstream out(file_, std::ios::binary);
        // The file mixes a ';' comment, CR LF and LF line ends, a blank line, a password with an
        // inner blank and trailing blanks, and a name with no password.
        out << "; name password\r\n"
               "Ann secret\r\n"
               "\n"
               "Bob two words  \n"
               "Guest\n";
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload reports failure through `ec` instead of throwing from TearDown.
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir_, file_;
};

// The codes the chat client handles; a refused log-on must come as another one.
bool clientHandles(int code) {
    static const int handled[] = {0,    1001, 1002, 1003, 1004, 1005, 1006, 1007, 1009,
                                  1010, 1013, 1014, 1015, 1018, 1019, 1023, 2000, 2010};
    // Searches the fixed list, so any other code, including 1016, returns false.
    return std::find(std::begin(handled), std::end(handled), code) != std::end(handled);
}

TEST_F(AccountsTest, WrongPasswordGetsLoginIncorrectAndTheConnectionStaysOpen) {
    ChatServerProcess server({"--accounts", file_.string()});
    ASSERT_TRUE(server.started()) << server.error();

    struct Case {
        const char *name, *password;
        const char *unique; // nullptr: refused
    };
    // "Bob" with "two words" is accepted, so the trailing blanks in the file are not part of his
    // password. Guest logs on with an empty one.
    const Case cases[] = {
        {"Ann", "wrong", nullptr},     {"Ann", "Secret", nullptr}, // passwords are exact
        {"Nobody", "secret", nullptr}, {"Ann", "", nullptr},
        {"ann", "secret", "Ann"}, // the name is the account's, whatever the case typed
        {"Bob", "two words", "Bob"},   {"Guest", "", "Guest"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.password);
        LineClient client(server.port());
        ASSERT_TRUE(client.login(c.name, c.password));
        auto line = client.readLine();
        ASSERT_TRUE(line) << client.transcriptText();
        if (c.unique) {
            EXPECT_EQ(*line, "2010 NAME " + std::string(c.unique));
            continue;
        }
        // The refusal must use a code the client does not handle, while the connection stays open.
        EXPECT_FALSE(clientHandles(codeOf(*line))) << *line;
        EXPECT_TRUE(quotedText(*line).starts_with("LOGIN INCORRECT")) << *line;
        EXPECT_FALSE(client.peerClosed());
    }

    // After a refusal the same connection may try again, with or without the protocol bytes.
    LineClient client(server.port());
    ASSERT_TRUE(client.login("Ann", "nope"));
    ASSERT_TRUE(client.waitFor("LOGIN INCORRECT")) << client.transcriptText();
    // A retry may come without the two protocol bytes.
    ASSERT_TRUE(client.sendRaw("Ann\rwrong again\r\r"));
    ASSERT_TRUE(client.waitFor("LOGIN INCORRECT")) << client.transcriptText();
    ASSERT_TRUE(client.login("Ann", "secret"));
    EXPECT_EQ(client.readLine(), "2010 NAME Ann") << client.transcriptText();
    EXPECT_EQ(client.readLine(), "1007 CHANNEL \"Chat\"") << client.transcriptText();
}

TEST_F(AccountsTest, MissingAccountsFileStopsTheServer) {
    // The server does not start and exits with status 1.
    ChatServerProcess server({"--accounts", (dir_ / "missing.txt").string()});
    EXPECT_FALSE(server.started());
    EXPECT_EQ(server.stop(), 1);
}
