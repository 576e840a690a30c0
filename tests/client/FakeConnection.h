// A stand-in for the chat connection: "connected" without a socket, every
// sent text recorded, received lines and a lost connection raised by the test.
// Until FakeConnect() it is the real component (Connect works over loopback).
#pragma once

#include "net/ChatInterface.h"

#include <string>
#include <vector>

namespace velmo::test {

class FakeConnection : public TChatInterface {
  public:
    explicit FakeConnection(EventLoop &loop) : TChatInterface(loop) {}

    bool fakeConnected = false;
    bool failSends = false;
    std::vector<std::string> sent; // every text sent while fake-connected
    int disconnects = 0;

    bool Connected() const override { return fakeConnected || TChatInterface::Connected(); }

    bool Send(const std::string &text) override {
        if (!fakeConnected)
            return TChatInterface::Send(text);
        if (failSends) {
            if (OnSendError)
                OnSendError();
            return false;
        }
        sent.push_back(text);
        return true;
    }

    void Disconnect() override {
        ++disconnects;
        if (!fakeConnected) {
            TChatInterface::Disconnect();
            return;
        }
        fakeConnected = false;
        TChatInterface::Disconnect(); // clears LoggedIn; there is no socket to close
        if (OnDisconnect)
            OnDisconnect();
    }

    // As after a successful Connect: connected, OnConnect raised.
    void FakeConnect() {
        fakeConnected = true;
        if (OnConnect)
            OnConnect();
    }
    // One received line, as the reader hands it over (without CR LF).
    void Receive(const std::string &line) {
        if (OnDataReceived)
            OnDataReceived(line);
    }
    // The server closed the connection.
    void Lose() {
        if (OnConnectionLost)
            OnConnectionLost();
    }
};

} // namespace velmo::test
