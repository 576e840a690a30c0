// The text-file player and the timed phrases, both driven by the main
// window's one-second timer Timer1.
//
// A text file's lines are said into the channel (or whispered to BatchUser)
// one every TextFileDelay seconds. Three line commands: a line starting with
// "/repeat" plays the file again from the top, "/char " + n sends the single
// character n mod 256 without CR, and BatchUser makes every line a "/w " line.
// The same tick says the timed phrases of TimerPhraseList when DoTimer and
// DoResponse are both on.
//
// The player owns Timer1 (created on the window's EventLoop, 1000 ms, never
// changed) and the player state. Everything outside it (the connection, the
// interpreter's SendText, the chat screen, the selected user, code expansion,
// the bot's data) goes through TextFilePlayerHost, which TfrmChat implements.
//
// Window thread only.
#pragma once

#include "client/ChatView.h"
#include "platform/EventLoop.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmo {

struct TBotData; // bot/ChatDefs.h

// A file dialog's settings: a filter such as "Text Files (*.txt)|*.txt" and a
// default extension without the dot.
struct FileDialogSpec {
    const char *Filter;
    const char *DefaultExt;
};

// BatchOpenDialog, both the main window's (File/"Open &Text File...") and the
// text-file dialog's own; accepts existing files only.
inline constexpr FileDialogSpec kTextFileDialog{"Text Files (*.txt)|*.txt", "txt"};

// What the player needs from the main window.
class TextFilePlayerHost {
  public:
    virtual ~TextFilePlayerHost() = default;
    // ChatInterface.Connected(): the tick does nothing while this is false.
    virtual bool Connected() const = 0;
    // bcChat.SendText: the exact text to send (the trailing CR included where
    // there is one), paced by the flood queue.
    virtual void SendText(const std::string &text) = 0;
    // WriteLine on ChatScreen: one line of up to three texts, one colour each.
    virtual void WriteLine(const std::string &text1, const std::string &text2,
                           const std::string &text3, TColor color1, TColor color2,
                           TColor color3) = 0;
    // The client's own name, as shown in its echo lines.
    virtual std::string BotName() const = 0;
    // The settings (TextFileDelay, DoTimer, DoResponse, colours) and the timer
    // lists; TimerCountList is written by the tick.
    virtual TBotData &BotData() = 0;
    // The name selected in lstUser, else the one selected in lstDef, else "".
    virtual std::string SelectedUserName() const = 0;
    // The engine's ExpandCodes(text, user): <USER>, <RANDOM>, <DRANDOM>.
    virtual std::string ExpandCodes(const std::string &text, const std::string &user) = 0;
    // Modal message box with an OK button.
    virtual void ShowMessage(const std::string &text) = 0;
};

class TextFilePlayer {
  public:
    // A played line, and a timed phrase, is at most this many bytes.
    static constexpr size_t kMaxLine = 254;
    static constexpr int kTickMs = 1000;
    // A larger text file is refused as unreadable.
    static constexpr size_t kMaxFileBytes = size_t(64) << 20;

    // Creates Timer1 on loop, enabled. host must outlive the player.
    TextFilePlayer(EventLoop &loop, TextFilePlayerHost &host);
    ~TextFilePlayer();
    TextFilePlayer(const TextFilePlayer &) = delete;
    TextFilePlayer &operator=(const TextFilePlayer &) = delete;

    // --- player state (read and written directly by the window, the owner
    // commands and the file-playing responses) ---
    std::string BatchFile;               // path of the loaded text file; "" = none
    std::vector<std::string> BatchLines; // its lines
    int BatchIndex = 0;                  // next line to play, from 0
    bool BatchPlaying = false;
    int64_t TickCount = 0; // connected ticks since the last line was played
    std::string BatchUser; // "" = say the lines in the channel, else whisper to this user

    // --- operations ---
    // BatchFile = path, reads the file into BatchLines, BatchIndex = 0. On a
    // read failure shows "Could not open text file" and empties BatchFile and
    // BatchLines. Does not change BatchPlaying. Returns whether it was read.
    bool LoadTextFile(const std::string &path);
    // The same without the message box: for the file-playing responses, which
    // report the failure their own way.
    bool LoadTextFileQuietly(const std::string &path);
    // BatchPlaying = true; BatchIndex keeps its value, so a stopped file resumes.
    void StartPlaying();
    // BatchPlaying = false (the Execute button, "/stop", a disconnect).
    void StopPlaying();
    // BatchIndex = 0.
    void ResetToBeginning();

    // The text-file dialog's btnExecute. Pressed down (after the dialog has run
    // Load New when BatchFile was empty): with a file, StartPlaying and write
    // "Executing text file: " + BatchFile, returning true; without one,
    // StopPlaying and ResetToBeginning, returning false (the button pops back up).
    bool ExecuteDown();
    // Released: StopPlaying and write "Text file: " + BatchFile + " stopped.".
    void ExecuteUp();

    // Closing the main window: stops the player, drops the lines and stops
    // Timer1 for good, so nothing is said while the close finishes.
    void Shutdown();

    // Timer1's tick (every 1000 ms). Public so that the owner can run it by hand.
    void Timer1Timer();

    Timer &Timer1() { return *timer1_; }

  private:
    void SayTimedPhrases(TBotData &data);
    void PlayNextLine(TBotData &data);
    bool ReadLines(const std::string &path);

    TextFilePlayerHost &host_;
    std::unique_ptr<Timer> timer1_;
    bool inTick_ = false;   // a tick is running
    bool shutDown_ = false; // Shutdown() ran: Timer1 stays off
};

} // namespace velmo
