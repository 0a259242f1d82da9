// SPDX-License-Identifier: GPL-3.0-or-later
#include "strict_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace {
// A profile needs two levels; this only keeps a hostile text from taking
// the stack.
constexpr int MaxDepth = 64;

// Only these four separate tokens in JSON. A form feed or a no-break space is not skipped and is
// reported as an unexpected character.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// What runs on in a mistyped number or an unquoted word, shown whole.
bool isWordChar(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+' ||
           c == '-' || c == '_';
}

// Gives 0 to 15, or -1 for a character that is no hexadecimal digit; unit() relies on the negative
// value to find a bad or missing digit.
int hexValue(char c) {
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Takes whole code points, so a surrogate category here means a half standing alone, which has no
// form of its own to show. U+FEFF is caught as a format character.
bool mustBeEscaped(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// A decoder that keeps a byte-order mark as the character it is: the
// usual one drops it, and with it the sign of text pasted from elsewhere.
QStringDecoder utf8Decoder() {
    // Stateless makes a sequence cut off at the end of the bytes an error at once, instead of
    // being held back for a next call, so hasError() in string() sees it.
    return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                    QStringDecoder::Flag::ConvertInitialBom);
}

const QString CommentProblem =
    QStringLiteral("JSON has no comments (%1): write remarks in the profile's \"notes\"");

// A recursive-descent reader for one text: value() picks object(), array(), string(), number() or
// word() by the first character, and each of them leaves p_ just behind what it read. Faults leave
// by an exception, so no method has to return or check a failure. read() moves keys_ and top_ out
// at the end, so a Reader is good for one read() only.
class Reader {
public:
    // Keeps pointers into text, not a copy, so the bytes must outlive the Reader.
    explicit Reader(const QByteArray& text)
        : p_(text.constData()), end_(text.constData() + text.size()) {}

    // For a top object the members travel through top_, and root is an empty object that only
    // tells the type. Any other top value is in root itself.
    JsonText read() {
        skipBlanks();
        if (p_ == end_)
            fail({}, line_, QStringLiteral("the text is empty"));
        JsonText result;
        result.root = value({}, {}, 1);
        result.endLine = line_;
        skipBlanks();
        // One value is the whole text. A second one, or a stray bracket, is refused here, with a
        // comment named as such first.
        if (p_ != end_) {
            notComment();
            fail({}, line_,
                 (result.root.isObject() ? QStringLiteral("%1 follows the object's closing }")
                                         : QStringLiteral("%1 follows the value"))
                     .arg(quotedText(characterAt())));
        }
        result.keys = std::move(keys_);
        result.members = std::move(top_);
        return result;
    }

private:
    // Being noreturn, it can end a branch of a function that returns a value. An empty key means
    // that the fault belongs to no member.
    [[noreturn]] static void fail(const QString& key, int line, const QString& problem) {
        throw JsonSyntaxError{key, line, problem};
    }

    // The only place where line_ grows. That is enough because a raw newline inside a string is
    // refused and no other token can hold one. A \r\n pair counts once, by its \n; a lone \r does
    // not count.
    void skipBlanks() {
        for (; p_ != end_ && isBlank(*p_); ++p_)
            if (*p_ == '\n')
                ++line_;
    }

    // The character at p_, decoded, for a message; a byte that starts no
    // UTF-8 character comes back as U+FFFD.
    QString characterAt() const {
        // Needs p_ before end_. The first byte tells the length: 0xE2, which starts a curly quote,
        // gives 3, so the quote is decoded whole. The minimum keeps the view inside a text that is
        // cut off in mid-character.
        const auto lead = static_cast<unsigned char>(*p_);
        const qsizetype length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        QStringDecoder utf8 = utf8Decoder();
        return utf8(QByteArrayView(p_, std::min(length, static_cast<qsizetype>(end_ - p_))));
    }

    // The length is compared first, so that std::equal does not read past end_.
    bool startsWith(const char* bytes) const {
        const qsizetype n = qstrlen(bytes);
        return end_ - p_ >= n && std::equal(bytes, bytes + n, p_);
    }

    // Comments are the first thing people try in a hand-written profile:
    // named as such wherever they stand.
    void notComment() const {
        for (const char* opener : {"//", "/*", "#"})
            if (startsWith(opener))
                fail({}, line_, CommentProblem.arg(QLatin1String(opener)));
    }

    // Where a value or a key should begin: the faults people make there.
    [[noreturn]] void unexpected(const QString& key, const QString& expected) const {
        // The end is tested first because characterAt() reads the byte at p_.
        if (p_ == end_)
            fail(key, line_, QStringLiteral("the text ends where %1 should be").arg(expected));
        notComment();
        const QString c = characterAt();
        // A character outside the basic plane takes two UTF-16 units and becomes 0 here, which
        // matches none of the quotes and falls through to the general message.
        const char16_t u = c.size() == 1 ? c[0].unicode() : 0;
        if (u == 0x201C || u == 0x201D || u == 0x2018 || u == 0x2019 || u == 0x201E)
            fail(key, line_,
                 QStringLiteral("%1 is a curly quote: JSON takes only straight double quotes (\")")
                     .arg(c));
        if (u == '\'')
            fail(key, line_,
                 QStringLiteral("JSON takes double quotes (\"), not single quotes (')"));
        fail(key, line_, QStringLiteral("%1 where %2 should be").arg(quotedText(c), expected));
    }

    // Latin-1 is exact here, as isWordChar() lets only ASCII through. The run is taken whole, so
    // "truex" is refused as one word instead of passing as true with something behind it.
    QString word() {
        const char* start = p_;
        while (p_ != end_ && isWordChar(*p_))
            ++p_;
        return QString::fromLatin1(start, p_ - start);
    }

    // context is the member to blame for a fault, such as "a.b"; memberKey is the bare key, which
    // object() records as the parent of the keys it finds. depth is that of this value, 1 for the
    // top one.
    QJsonValue value(const QString& context, const QString& memberKey, int depth) {
        skipBlanks();
        if (p_ == end_)
            unexpected(context, QStringLiteral("a value"));
        const char c = *p_;
        if (c == '{')
            return object(context, memberKey, depth);
        if (c == '[')
            return array(context, depth);
        if (c == '"') {
            const int line = line_;
            const QString text = string(context, false);
            if (text.startsWith(QChar(0xFEFF)))
                fail(context, line,
                     QStringLiteral(
                         "begins with an invisible byte-order mark (\\uFEFF): remove it"));
            return text;
        }
        // No JSON number starts with + or a point, but number() then refuses the whole token with
        // a message about numbers, which says more than an unexpected character would.
        if (c == '-' || c == '+' || c == '.' || isDigit(c))
            return number(context);
        if (isWordChar(c)) {
            // The comparison is exact, so True or NULL ends in the message below.
            const QString text = word();
            if (text == QLatin1String("true"))
                return true;
            if (text == QLatin1String("false"))
                return false;
            if (text == QLatin1String("null"))
                return QJsonValue::Null;
            fail(context, line_,
                 QStringLiteral("%1 is no JSON value: text goes between double quotes")
                     .arg(quotedText(text)));
        }
        // Reached by characters that can start nothing, such as the second comma in [1,,2].
        unexpected(context, QStringLiteral("a value"));
    }

    // Only brackets are counted: the 65th one open at once is refused before the recursion goes
    // further, while a plain value inside the 64th is still read.
    void enter(int depth) const {
        if (depth > MaxDepth)
            fail({}, line_,
                 QStringLiteral("objects and lists nest more than %1 deep").arg(MaxDepth));
    }

    // p_ must be at the opening brace. context names the member blamed for faults at depths below
    // the second; holder is the key this object is the value of, used at depth 2.
    QJsonObject object(const QString& context, const QString& holder, int depth) {
        enter(depth);
        const int openLine = line_;
        ++p_;
        QList<std::pair<QString, QJsonValue>> members;
        skipBlanks();
        // The empty object is settled before the loop, because each turn of the loop demands a
        // key.
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return QJsonObject();
        }
        for (;;) {
            skipBlanks();
            if (p_ == end_)
                fail({}, line_,
                     QStringLiteral("the text ends before the } that closes the { on line %1")
                         .arg(openLine));
            if (*p_ != '"') {
                // An unquoted key is shown as a whole word, not just by its first letter.
                if (isWordChar(*p_))
                    fail({}, line_,
                         QStringLiteral("the key %1 must be between double quotes")
                             .arg(quotedText(word())));
                unexpected({}, QStringLiteral("a key in double quotes"));
            }
            // Kept before the key's value is read, as the value may run over many lines and move
            // line_ on.
            const int keyLine = line_;
            const QString key = string({}, true);
            // Recorded before the value is read, so a key comes before the keys inside it:
            // {"a":{"b":1}} gives a at depth 1 without a parent, then b at depth 2 with parent a.
            if (depth <= 2)
                keys_.append({key, depth == 1 ? QString() : holder, depth, keyLine});
            skipBlanks();
            if (p_ == end_ || *p_ != ':') {
                // A comment between key and colon is named as one, rather than reported as a
                // missing colon.
                if (p_ != end_)
                    notComment();
                fail({}, keyLine,
                     QStringLiteral("a colon (:) must follow the key %1").arg(quotedText(key)));
            }
            ++p_;
            // In {"a":{"b":{"c":1}}} the values are blamed as "a", then "a.b", and the one of c
            // again as "a.b", because deeper levels keep the context they were given.
            const QString where = depth == 1   ? key
                                  : depth == 2 ? holder + QLatin1Char('.') + key
                                               : context;
            members.emplaceBack(key, value(where, key, depth + 1));
            if (anotherFollows('{', '}', openLine, &key))
                continue;
            // The top object's members go to the caller as they are:
            // building a QJsonObject member by member would cost more than
            // all the rest of the reading.
            if (depth == 1) {
                // Runs once at most, since there is only one object at depth 1. The empty object
                // returned becomes root.
                top_ = std::move(members);
                return QJsonObject();
            }
            // A repeated key keeps its last value here; the caller finds
            // repeats among the places.
            QJsonObject object;
            for (const auto& [name, value] : members)
                object.insert(name, value);
            return object;
        }
    }

    // Items have no name of their own, so each is read with the array's context and a bad item is
    // blamed on the member that holds the array.
    QJsonArray array(const QString& context, int depth) {
        enter(depth);
        const int openLine = line_;
        ++p_;
        QJsonArray items;
        skipBlanks();
        // Without this test value() would refuse the ] of an empty array.
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return items;
        }
        for (;;) {
            items.append(value(context, {}, depth + 1));
            if (!anotherFollows('[', ']', openLine, nullptr))
                return items;
        }
    }

    // What follows a member of an object (its key given) or an item of an
    // array (no key): a comma, after which another must come (true), or the
    // closing bracket, which is passed (false). Anything else is a fault of
    // the text; a comma before the closing bracket is named as such. The
    // messages are made only for a fault: this runs once for every value.
    bool anotherFollows(char open, char close, int openLine, const QString* key) {
        const int valueLine = line_;
        skipBlanks();
        if (p_ != end_ && *p_ == ',') {
            const int commaLine = line_;
            ++p_;
            skipBlanks();
            // Only the matching bracket is handled here. If the text ends or something else
            // follows the comma, true is returned and the caller's next step names the fault.
            if (p_ != end_ && *p_ == close)
                fail({}, commaLine,
                     QStringLiteral("a comma must not follow the last %1: remove it")
                         .arg(key ? QStringLiteral("member") : QStringLiteral("item")));
            return true;
        }
        if (p_ != end_ && *p_ == close) {
            ++p_;
            return false;
        }
        const QString closing{QLatin1Char(close)};
        if (p_ == end_)
            fail({}, line_,
                 QStringLiteral("the text ends before the %1 that closes the %2 on line %3")
                     .arg(closing, QString(QLatin1Char(open)))
                     .arg(openLine));
        // Comes before the message about a missing comma, which would mislead when a remark
        // follows a value.
        notComment();
        fail({}, valueLine,
             key ? QStringLiteral("a comma (,) or %1 must follow the value of %2")
                       .arg(closing, quotedText(*key))
                 : QStringLiteral("a comma (,) or %1 must follow the item").arg(closing));
    }

    // A string at p_ (its opening quote), unescaped. Keys and values differ
    // only in how a fault names them.
    QString string(const QString& context, bool isKey) {
        const QString what = isKey ? QStringLiteral("a key") : QStringLiteral("a string");
        // A fault inside a key has no member to name yet, so it is reported with an empty key.
        const QString key = isKey ? QString() : context;
        ++p_;
        QString text;
        // Start of the bytes not yet copied to text. Plain stretches are taken in one piece, at an
        // escape or at the closing quote, instead of character by character.
        const char* run = p_;
        const auto takeRun = [&] {
            // Pure ASCII skips the UTF-8 decoder. A run ends only at a quote or a backslash, and
            // since every byte of a longer UTF-8 character is 0x80 or more, that cut cannot split
            // one.
            bool ascii = true;
            for (const char* q = run; q != p_ && ascii; ++q)
                ascii = static_cast<unsigned char>(*q) < 0x80;
            if (ascii) {
                text += QLatin1String(run, p_ - run);
                return;
            }
            QStringDecoder utf8 = utf8Decoder();
            const QString decoded = utf8(QByteArrayView(run, p_ - run));
            if (utf8.hasError())
                fail(key, line_,
                     QStringLiteral("%1 holds bytes that are not UTF-8: save the profile as "
                                    "UTF-8")
                         .arg(what));
            text += decoded;
        };
        for (;;) {
            if (p_ == end_)
                fail(key, line_,
                     QStringLiteral("%1 runs to the end of the text: its closing \" is missing")
                         .arg(what));
            // Unsigned, because where char is signed a byte from 0x80 up would be negative and
            // pass for a control character below.
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                takeRun();
                ++p_;
                return text;
            }
            // Must precede the control character test, so that a forgotten quote is named as such.
            // A \r without \n goes on to that test.
            if (c == '\n' || (c == '\r' && p_ + 1 != end_ && p_[1] == '\n'))
                fail(key, line_,
                     QStringLiteral("%1 runs past the end of its line: its closing \" is missing")
                         .arg(what));
            if (c < 0x20)
                fail(key, line_,
                     QStringLiteral("%1 holds the control character %2, which JSON allows only "
                                    "escaped")
                         .arg(what, quotedText(QString(QChar(c)))));
            if (c == '\\') {
                // The run must be taken while p_ is still at the backslash, and start anew behind
                // the escape, or the escape's own characters would be copied too.
                takeRun();
                text += escape(key);
                run = p_;
                continue;
            }
            ++p_;
        }
    }

    // The escape at p_ (its backslash), as the characters it stands for.
    QString escape(const QString& key) {
        ++p_;
        if (p_ == end_)
            fail(key, line_, QStringLiteral("the text ends inside an escape"));
        const char c = *p_++;
        switch (c) {
        case '"':
            return QStringLiteral("\"");
        case '\\':
            return QStringLiteral("\\");
        case '/':
            return QStringLiteral("/");
        case 'b':
            return QStringLiteral("\b");
        case 'f':
            return QStringLiteral("\f");
        case 'n':
            return QStringLiteral("\n");
        case 'r':
            return QStringLiteral("\r");
        case 't':
            return QStringLiteral("\t");
        case 'u':
            break;
        default:
            // Steps back onto the character after the backslash, so that characterAt() can decode
            // it even if it is several bytes long.
            --p_;
            fail(key, line_,
                 QStringLiteral("\\%1 is no JSON escape; a backslash itself is written \\\\")
                     .arg(shownText(characterAt())));
        }
        const char16_t first = unit(key);
        if (QChar::isLowSurrogate(first))
            fail(key, line_, lonelyHalf(first));
        if (!QChar::isHighSurrogate(first))
            return QString(QChar(first));
        if (!startsWith("\\u"))
            fail(key, line_, lonelyHalf(first));
        p_ += 2;
        const char16_t second = unit(key);
        if (!QChar::isLowSurrogate(second))
            fail(key, line_, lonelyHalf(first));
        return QString(QChar(first)) + QChar(second);
    }

    static QString lonelyHalf(char16_t unit) {
        return QStringLiteral("\\u%1 is half of a character without its other half")
            .arg(QString::number(unit, 16).toUpper(), 4, QLatin1Char('0'));
    }

    // The four hexadecimal digits after \u.
    char16_t unit(const QString& key) {
        // Each digit shifts the earlier ones up by 16: 0041 runs 0, 0, 4, 65. Four digits reach
        // 0xFFFF at most, so the cast loses nothing.
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = p_ == end_ ? -1 : hexValue(*p_);
            if (digit < 0)
                fail(key, line_, QStringLiteral("\\u must be followed by four hexadecimal digits"));
            value = value * 16 + digit;
            ++p_;
        }
        return static_cast<char16_t>(value);
    }

    // A number as JSON writes it: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    // Anything else that looks like one (hexadecimal, a leading + or zero,
    // a trailing point) is refused whole.
    QJsonValue number(const QString& key) {
        const char* start = p_;
        // Passes over a run of digits and tells whether there was at least one, which JSON
        // requires in each place where this is called.
        const auto digits = [&] {
            const char* first = p_;
            while (p_ != end_ && isDigit(*p_))
                ++p_;
            return p_ != first;
        };
        bool good = true;
        if (*p_ == '-')
            ++p_;
        // After a leading zero no more digits are taken, so 012 stops at the 1, which the test for
        // a following word character then refuses.
        if (p_ != end_ && *p_ == '0')
            ++p_;
        else
            good = digits();
        if (good && p_ != end_ && *p_ == '.') {
            ++p_;
            good = digits();
        }
        if (good && p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            good = digits();
        }
        // Covers both a missing part, as in "1.", and something left over, as the x in 0x1F. Going
        // back to start lets word() show the token whole.
        if (!good || (p_ != end_ && isWordChar(*p_))) {
            p_ = start;
            fail(key, line_,
                 QStringLiteral("%1 is no JSON number: write it in decimal digits, as 156025")
                     .arg(quotedText(word())));
        }
        const QByteArray token(start, p_ - start);
        bool ok = false;
        // Each number becomes a double, so whole numbers beyond 2^53 may be rounded.
        double number = token.toDouble(&ok);
        // Beyond a double's range: too large stays infinite, so that range
        // checks refuse it; too small is zero.
        if (!ok && !std::isinf(number))
            number = 0;
        return number;
    }

    // The next byte to read; it may equal end_, so each read through it needs that test first.
    const char* p_;
    const char* end_;
    int line_ = 1;
    QList<JsonKeyPlace> keys_;
    // The top object's members in the order of the text, repeats included, held until read() hands
    // them on.
    QList<std::pair<QString, QJsonValue>> top_;
};
} // namespace

JsonText readStrictJson(const QByteArray& text) {
    return Reader(text).read();
}

// limit counts characters of the input, with a surrogate pair as one. Escapes can make the result
// longer: one escaped pair alone becomes twelve characters.
QString shownText(const QString& text, int limit) {
    QString shown;
    qsizetype i = 0;
    for (int count = 0; i < text.size() && (limit < 0 || count < limit); ++count) {
        qsizetype length = 1;
        char32_t c = text[i].unicode();
        // The index is tested before the next unit is read. A half without its partner stays a
        // single unit and is escaped below.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        if (c == '\t')
            shown += QLatin1String("\\t");
        else if (c == '\n')
            shown += QLatin1String("\\n");
        else if (c == '\r')
            shown += QLatin1String("\\r");
        else if (mustBeEscaped(c))
            for (qsizetype k = i; k < i + length; ++k)
                shown += QStringLiteral("\\u%1").arg(
                    QString::number(text[k].unicode(), 16).toUpper(), 4, QLatin1Char('0'));
        else
            shown += text.mid(i, length);
        i += length;
    }
    // True only when the limit stopped the loop, so a text of exactly limit characters gets no
    // ellipsis.
    if (i < text.size())
        shown += QChar(0x2026);
    return shown;
}

QString quotedText(const QString& text, int limit) {
    return QLatin1Char('"') + shownText(text, limit) + QLatin1Char('"');
}
