// What the bot engine needs from the main window.
//
// The engine (TBotEngine) never sees a window: it reaches the screens, the
// user list, the connection and the text-file player only through this
// interface. TfrmChat implements it for the program (the Qt window and the
// headless console share that implementation); tests use a recording fake.
//
// Every method is called on the window thread, from inside an event handler
// or a timer tick. None of them may call back into the engine, except that
// OfferUrl's modal box lets further whispers reach it.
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
    // SettingsChanged = true (a list of the configuration was edited).
    virtual void SetSettingsChanged() = 0;

    // --- requests the window and the headless bot answer each their own way -----------
    // An owner whispered "/close". The window closes its connection when it has
    // one (never opening one); the headless bot ends its run.
    virtual void RequestClose(const std::string &owner) = 0;
    // user offers a web address the bot may open: AcceptUrls is on and
    // IsOpenableUrl holds. The window asks UrlOfferQuestion with its Yes/No box
    // and, on Yes, starts the browser with the address as one argument, never
    // through a shell; the headless bot, with nobody to ask, writes
    // UrlReportLine on the whisper screen and opens nothing. The engine offers
    // one address at a time (the window's box runs a modal loop).
    virtual void OfferUrl(const std::string &user, const std::string &address) = 0;
};

} // namespace velmo
