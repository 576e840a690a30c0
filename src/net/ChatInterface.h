// The connection to a chat server: one TCP connection, the connect attempt
// with its time-out, the login script, sending, and the reader thread that
// cuts received bytes at line ends and hands them to the window thread.
//
// Threads: every public member is used on the window thread (the EventLoop's
// thread). The connect thread (tConnectThread) and the reader thread
// (tChatThread) each share one state block with the component and hold the
// loop's Dispatcher; neither ever touches the component itself, so a worker
// that outlives a Disconnect, an abandoned Connect or the component is
// harmless.
#pragma once

#include "platform/EventLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmo {

using tChatEvent = std::function<void()>;
using tDataReceived = std::function<void(const std::string &DataString)>;

class TChatInterface {
  public:
    explicit TChatInterface(EventLoop &loop);
    virtual ~TChatInterface();
    TChatInterface(const TChatInterface &) = delete;
    TChatInterface &operator=(const TChatInterface &) = delete;

    // Remove every LF / CR from each received piece before it is delivered.
    bool NoLineFeed = true;
    bool NoReturn = true;
    uint16_t Port = 0;
    // Host name or digits-and-dots IPv4 address.
    std::string Address;

    // Lines sent by Login, each followed by CR. The setter copies the lines.
    void SetLoginScript(const std::vector<std::string> &lines);
    std::vector<std::string> &LoginScript();

    // All events are raised on the window thread; an empty one is not raised.
    tChatEvent OnConnect;    // Connect succeeded (raised before it returns true)
    tChatEvent OnDisconnect; // Disconnect closed a socket
    tChatEvent OnSendError;  // a send failed
    tChatEvent OnLogin;      // Login sent the whole script
    // The server closed the connection or a read failed. Raised once, after the
    // last received piece; never after our own Disconnect. The socket is left
    // to the owner, who normally calls Disconnect.
    tChatEvent OnConnectionLost;
    // One call per non-empty received piece, in order: a line with its
    // terminator (a line that ends in a later read than it began in is joined
    // first), or the start of a line that stays open: after 250 ms without
    // further bytes, when the connection closes (before OnConnectionLost), or
    // in 8 KiB pieces once that much has come without a line end.
    tDataReceived OnDataReceived;
    // Modal message box ("No response from server."); stderr when unassigned.
    std::function<void(const std::string &text)> ShowMessage;

    virtual bool Connected() const;
    bool LoggedIn() const;
    bool Connecting() const;

    // Blocks, running the loop's pending work, until the attempt succeeds,
    // fails, is cancelled or times out.
    bool Connect();
    void CancelConnect();
    virtual void Disconnect();
    // Sends the text exactly as given; true when all of it was sent.
    virtual bool Send(const std::string &text);
    virtual bool Login();

  private:
    // State shared between the component and one connect attempt's thread.
    struct tConnectThread;
    // State shared between the component and the reader of one connection.
    struct tChatThread;
    friend struct TChatInterfaceTestPeer;

    void TimerTick();
    void StartReader(int fd);
    void CloseConnection();
    void Message(const std::string &text);
    // Window thread: delivers the reads the reader has handed over.
    static void DeliverRead(const std::shared_ptr<tChatThread> &conn);
    // Delivers one read's pieces and keeps its unterminated rest for the next
    // read; false once the component has let go of conn.
    static bool DeliverPieces(const std::shared_ptr<tChatThread> &conn, const char *begin,
                              const char *end);
    // Hands one piece to OnDataReceived, without its terminator where asked.
    static bool DeliverPiece(const std::shared_ptr<tChatThread> &conn, std::string &piece);
    // Delivers the kept start of a line as it is.
    static void DeliverTail(const std::shared_ptr<tChatThread> &conn);
    static void DeliverLost(const std::shared_ptr<tChatThread> &conn);
    void TailTimerTick();
    // Connect and reader threads still running in the process (for tests).
    static int LiveWorkerThreads();

    static constexpr int TimeOutLimit = 20;

    EventLoop &loop_;
    std::vector<std::string> loginScript_;
    bool connected_ = false;
    bool loggedIn_ = false;
    bool connecting_ = false;
    int tickCount_ = 0;
    std::shared_ptr<tConnectThread> connectThread_;
    std::shared_ptr<tChatThread> chatThread_;
    std::shared_ptr<char> life_; // lets a blocking Connect notice the component is gone
    std::unique_ptr<Timer> timer_;
    std::unique_ptr<Timer> tailTimer_; // runs while a line's start waits for its end
};

} // namespace velmo
