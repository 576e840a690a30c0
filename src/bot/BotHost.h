// What the bot engine needs from the main window.
//
// The engine (TBotEngine) never sees a window: it reaches the screens, the
// user list, the connection and the text-file player only through this
// interface. TfrmChat implements it for the program (the Qt window and the
// headless console share that implementation); tests use a recording fake.
//
// Every method is called on the window thread, from inside an event handler
// or a timer tick. None of them may call back into the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmo {

// The main window's two screens, the only ones the engine writes on.
enum class BotScreen { ChatScreen, WhisperScreen };

class BotHost {
  public:
    virtual ~BotHost() = default;

    // --- sending and showing --------------------------------------------------------
    // Hands text to SendText of the interpreter unchanged (the engine includes the
    // trailing CR where one belongs); it goes out through the flood queue.
    virtual void SendText(const std::string &text) = 0;
    // WriteLine on the main window's ChatScreen or WhisperScreen: one line of up to
    // three texts, each in its own colour (0x00BBGGRR). Unused texts are empty.
    virtual void WriteScreenLine(BotScreen screen, const std::string &text1, int32_t color1,
                                 const std::string &text2, int32_t color2, const std::string &text3,
                                 int32_t color3) = 0;

    // --- the channel -------------------------------------------------------------------
    // The names now in lstUser, in list order: how many, and entry index
    // (index < UserListCount()).
    virtual size_t UserListCount() const = 0;
    virtual std::string UserListItem(size_t index) const = 0;
    // BotName: the client's own name as shown in its echo lines.
    virtual std::string GetBotName() const = 0;

    // --- the text-file player -------------------------------------------------------
    // Sets BatchFile to path, empties BatchLines and reads the file into it, sets
    // BatchIndex to 0; true on success. On a read failure: empties BatchFile and
    // BatchLines, sets BatchIndex to 0 and returns false. Shows nothing (unlike the
    // window's LoadTextFile, the caller reports the failure in its own words) and
    // never changes BatchPlaying or BatchUser.
    virtual bool ReadTextFile(const std::string &path) = 0;
    virtual void StartPlaying() = 0;     // BatchPlaying = true; BatchIndex kept
    virtual void StopPlaying() = 0;      // BatchPlaying = false
    virtual void ResetToBeginning() = 0; // BatchIndex = 0
    virtual bool IsBatchPlaying() const = 0;
    virtual std::string GetBatchFile() const = 0;
    virtual int GetBatchIndex() const = 0;
    virtual void SetBatchIndex(int index) = 0;
    virtual std::string GetBatchUser() const = 0;
    virtual void SetBatchUser(const std::string &user) = 0;

    // --- the window --------------------------------------------------------------------
    // Connected of the chat connection.
    virtual bool IsConnected() const = 0;
    // The Connect/Disconnect button's action (btnConnectClick). The engine calls it
    // only while connected, so it always disconnects.
    virtual void ConnectButtonClick() = 0;
    // SettingsChanged = true (a list of the configuration was edited).
    virtual void SetSettingsChanged() = 0;
    // A modal Yes/No confirmation box; true for Yes. A host without anybody at the
    // keyboard answers No.
    virtual bool AskYesNo(const std::string &question) = 0;
    // Opens a web address in the system's browser. The engine passes only
    // addresses that begin with http:// or https:// (any case); the host starts the
    // opener with the address as one argument, never through a shell.
    virtual void OpenUrl(const std::string &address) = 0;
};

} // namespace velmo
