// SPDX-License-Identifier: GPL-3.0-or-later
// A session manager for one program, speaking X11's session management
// protocol (XSMP) through libSM as a desktop's session manager does; the
// end-to-end scenarios drive it to checkpoint the session or to log out.
//
//   xsmp_manager <orders> <events> <program> [arguments...]
//
// Starts the program with SESSION_MANAGER leading to it, and reads orders,
// one a line, from the FIFO <orders>:
//   checkpoint   "save yourself" without a shutdown, then "save complete"
//   logout       "save yourself" with a shutdown
//   die          the order to end
// What the program answers is appended to <events>, one line each:
// "registered", "save-yourself-done 1" (or 0 for a failed save), "closed".
// Ends when the program ends, with its status (128 + the signal for one
// that was killed). Only connections from this machine's local sockets are
// accepted.

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
FILE* events = nullptr;
SmsConn client = nullptr;
IceConn clientIce = nullptr;
bool checkpointing = false;

void say(const char* line) {
    std::fprintf(events, "%s\n", line);
    std::fflush(events);
}

Bool localOnly(char* hostName) {
    return hostName != nullptr && std::strncmp(hostName, "local/", 6) == 0 ? True : False;
}

Status registerClient(SmsConn conn, SmPointer, char* previousId) {
    std::free(previousId);
    char* id = SmsGenerateClientID(conn);
    char fallback[] = "1veskal-test-client";
    SmsRegisterClientReply(conn, id != nullptr ? id : fallback);
    std::free(id);
    say("registered");
    return 1;
}

void interactRequest(SmsConn conn, SmPointer, int) {
    SmsInteract(conn);
}

void interactDone(SmsConn, SmPointer, Bool) {}

void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void saveYourselfPhase2Request(SmsConn conn, SmPointer) {
    SmsSaveYourselfPhase2(conn);
}

void saveYourselfDone(SmsConn conn, SmPointer, Bool success) {
    say(success ? "save-yourself-done 1" : "save-yourself-done 0");
    // A checkpoint ends with every client told that the session was saved.
    if (checkpointing)
        SmsSaveComplete(conn);
    checkpointing = false;
}

void closeConnection(SmsConn conn, SmPointer, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    IceConn ice = SmsGetIceConnection(conn);
    SmsCleanUp(conn);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    client = nullptr;
    clientIce = nullptr;
    say("closed");
}

// A connection that breaks is closed where its reading fails, below; the
// default handler would end this program.
void ignoreIoError(IceConn) {}

void setProperties(SmsConn, SmPointer, int count, SmProp** properties) {
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    std::free(properties);
}

void deleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void getProperties(SmsConn conn, SmPointer) {
    SmsReturnProperties(conn, 0, nullptr);
}

Status newClient(SmsConn conn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**) {
    client = conn;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = saveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    return 1;
}

[[noreturn]] void fail(const char* what, const char* detail = "") {
    std::fprintf(stderr, "xsmp_manager: %s %s\n", what, detail);
    std::exit(2);
}

void obey(const std::string& order) {
    if (client == nullptr) {
        say("no client");
        return;
    }
    if (order == "checkpoint") {
        checkpointing = true;
        SmsSaveYourself(client, SmSaveBoth, False, SmInteractStyleAny, False);
    } else if (order == "logout") {
        SmsSaveYourself(client, SmSaveBoth, True, SmInteractStyleAny, False);
    } else if (order == "die") {
        SmsDie(client);
    } else {
        say("unknown order");
    }
    IceFlush(SmsGetIceConnection(client));
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        fail("usage: xsmp_manager <orders> <events> <program> [arguments...]");
    events = std::fopen(argv[2], "a");
    if (events == nullptr)
        fail("cannot write", argv[2]);
    // Read and write, so that the FIFO never reports an end while nobody
    // writes to it.
    const int orders = open(argv[1], O_RDWR | O_NONBLOCK);
    if (orders < 0)
        fail("cannot open", argv[1]);

    IceSetIOErrorHandler(ignoreIoError);
    char error[256] = "";
    if (!SmsInitialize("veskal-test", "1.0", newClient, nullptr, localOnly, sizeof error, error))
        fail("SmsInitialize:", error);
    int listenerCount = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&listenerCount, &listeners, sizeof error, error))
        fail("IceListenForConnections:", error);
    std::vector<IceListenObj> local;
    for (int i = 0; i < listenerCount; ++i) {
        IceSetHostBasedAuthProc(listeners[i], localOnly);
        char* id = IceGetListenConnectionString(listeners[i]);
        if (std::strncmp(id, "local/", 6) == 0)
            local.push_back(listeners[i]);
        std::free(id);
    }
    if (local.empty())
        fail("no local socket to listen on");
    char* networkIds = IceComposeNetworkIdList(static_cast<int>(local.size()), local.data());
    setenv("SESSION_MANAGER", networkIds, 1);
    std::free(networkIds);

    const pid_t child = fork();
    if (child < 0)
        fail("fork:", std::strerror(errno));
    if (child == 0) {
        close(orders);
        execvp(argv[3], argv + 3);
        std::perror(argv[3]);
        _exit(127);
    }

    std::string pending;
    for (;;) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

        std::vector<pollfd> fds{{orders, POLLIN, 0}};
        for (IceListenObj listener : local)
            fds.push_back({IceGetListenConnectionNumber(listener), POLLIN, 0});
        IceConn polled = clientIce;
        if (polled != nullptr)
            fds.push_back({IceConnectionNumber(polled), POLLIN, 0});
        if (poll(fds.data(), fds.size(), 100) <= 0)
            continue;

        if (fds[0].revents & POLLIN) {
            char bytes[256];
            const ssize_t got = read(orders, bytes, sizeof bytes);
            if (got > 0)
                pending.append(bytes, static_cast<std::size_t>(got));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                obey(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
        for (std::size_t i = 0; i < local.size(); ++i) {
            if (!(fds[i + 1].revents & POLLIN))
                continue;
            IceAcceptStatus accepted;
            IceConn ice = IceAcceptConnection(local[i], &accepted);
            if (ice == nullptr)
                continue;
            IceConnectStatus state;
            while ((state = IceConnectionStatus(ice)) == IceConnectPending)
                if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError)
                    break;
            if (state == IceConnectAccepted)
                clientIce = ice;
            else
                IceCloseConnection(ice);
        }
        if (polled != nullptr && polled == clientIce && (fds.back().revents & (POLLIN | POLLHUP))) {
            // A client that said goodbye was closed in closeConnection.
            if (IceProcessMessages(polled, nullptr, nullptr) != IceProcessMessagesSuccess &&
                polled == clientIce) {
                IceSetShutdownNegotiation(polled, False);
                IceCloseConnection(polled);
                clientIce = nullptr;
                client = nullptr;
            }
        }
    }
}
