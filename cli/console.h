// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the commands of veskal-cli read and write: standard input, output
// and error, and whether a person sits at a terminal. The program uses the
// process's own streams; tests hold the streams in memory and run the
// commands in-process.

#include "port_list.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace cli {

// Standard output could not take what was written (a full disk, a closed
// stream): the command fails rather than report a success nobody got.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Console {
public:
    virtual ~Console() = default;
    // Writes to standard output at once; throws OutputError when the
    // stream refuses the bytes.
    virtual void out(const QByteArray& bytes) = 0;
    // Standard error; its failures are nowhere to be reported.
    virtual void err(const QByteArray& bytes) = 0;
    // All of standard input, to its end, but no more than one byte beyond
    // NamedFileSizeLimit: every reader refuses more, and a device such as
    // /dev/zero must not fill the memory first. Throws std::runtime_error
    // when it cannot be read.
    virtual QByteArray readAll() = 0;
    // One line of standard input without its line end; nothing at its end.
    virtual std::optional<QByteArray> readLine() = 0;
    // A person answers on standard input (it is a terminal).
    virtual bool isTerminal() const = 0;
    // Throws away what was typed on the terminal and not read yet, so that
    // the next line read is one typed after this call: a question is
    // answered only by a key pressed after it was shown, never by a key
    // typed ahead, bouncing or pasted.
    virtual void discardTypedAhead() {}
    // Asks a round's question on standard error and returns its answer: ""
    // for Enter, one of letters (lower case) for its key, "q" at the end of
    // the input. Here a line answers (trimmed, in lower case; another word
    // counts as Enter); a person at a terminal answers with one key, which
    // ProcessConsole takes as it is pressed.
    virtual QByteArray answer(const QString& question, const QByteArray& letters);

    // The serial ports of the machine, for "auto"; tests hand their own.
    PortLister serialPorts = availableSerialPorts;

    void print(const QString& text) { out(text.toUtf8()); }
    // "veskal-cli: " and the message, on standard error.
    void error(const QString& message);
};

namespace platform {
class KeyInput;
}

// The process's own streams. At a terminal a question is answered by one
// key, taken as it is pressed, without Enter, and only a key that comes
// once the question has been shown for AnswerDelayMs, alone (not a paste)
// and not a held key's repeat; every other is thrown away, and the question
// says so once.
class ProcessConsole : public Console {
public:
    ProcessConsole();
    ~ProcessConsole() override;
    void out(const QByteArray& bytes) override;
    void err(const QByteArray& bytes) override;
    QByteArray readAll() override;
    std::optional<QByteArray> readLine() override;
    bool isTerminal() const override;
    void discardTypedAhead() override;
    QByteArray answer(const QString& question, const QByteArray& letters) override;
    // Standard output had no file at the start: every write to it fails.
    bool outputClosed = false;

private:
    // The terminal's keys one by one, from the first question on.
    std::unique_ptr<platform::KeyInput> keys_;
};

// Streams in memory: input given beforehand, output and error kept. The
// input stands for what is typed after each question, so none of it is
// thrown away as typed ahead.
class MemoryConsole : public Console {
public:
    void out(const QByteArray& bytes) override;
    void err(const QByteArray& bytes) override { error += bytes; }
    QByteArray readAll() override;
    std::optional<QByteArray> readLine() override;
    bool isTerminal() const override { return terminal; }

    QByteArray input;
    qsizetype inputRead = 0;
    QByteArray output;
    QByteArray error;
    bool terminal = false;
    // Standard output refuses every write with this reason, when set.
    QString outputFailure;
};

// What differs between systems, one file each.
namespace platform {
// A file-size limit must fail a write, never end the program; and a stream
// the program was started without (closed by the caller) gets a harmless
// stand-in, so that no file the program opens becomes its standard output.
// Returns true when standard output was closed.
bool prepareProcess();
bool standardInputIsTerminal();
// Throws away the input a terminal on standard input holds unread; nothing
// when standard input is no terminal.
void discardTerminalInput();
// A key as a round's question takes it.
struct Key {
    // '\n' for Enter, a letter in lower case, EndOfInputKey for the end of
    // the input typed (Ctrl-D, Ctrl-Z), 0 for any other key.
    char character = 0;
    // The system says the key is held down and this is a repeat of it.
    bool repeat = false;
};
inline constexpr char EndOfInputKey = 4;

// The keys of the terminal on standard input, each as it is pressed and not
// echoed, while the object lives. Its settings are put back when it goes,
// and when a signal ends or stops the program (a stopped program gets them
// again when it goes on).
class KeyInput {
public:
    KeyInput();
    ~KeyInput();
    KeyInput(const KeyInput&) = delete;
    KeyInput& operator=(const KeyInput&) = delete;
    // The keys can be read one by one here.
    bool active() const { return active_; }
    // Waits up to timeoutMs for keys, and returns those that came together
    // (more than one: a paste, or keys pressed at once); none when none
    // came; nullopt when the input ended.
    std::optional<std::vector<Key>> wait(int timeoutMs);
    // Throws away the keys not read yet; true when there were some.
    bool discard();

private:
    bool active_ = false;
    // The keys held down now, where the system tells.
    std::vector<unsigned> down_;
};

// A word as this system's shell takes it whole, for a command the program
// shows to be typed again: quoted where it must be.
QString shellWord(const QString& word);
} // namespace platform

} // namespace cli
