// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheet_pages.h"

#include "gui_platform.h"

#include "strict_json.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QResource>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <stdexcept>

namespace {
// The sheet's faces, built in, so a sheet looks the same from every
// machine: Liberation Sans for the text, Liberation Mono for the hash.
// Letters they lack (Chinese, Japanese, Korean...) come from the
// machine's own fonts.
const QString SheetSans = QStringLiteral("Liberation Sans");
const QString SheetMono = QStringLiteral("Liberation Mono");

void registerSheetFaces() {
    // The initialiser of a function's static runs once, so later calls to paintSheets do not load
    // the faces again.
    static const bool registered = [] {
        for (const char* face :
             {":/fonts/LiberationSans-Regular.ttf", ":/fonts/LiberationSans-Bold.ttf",
              ":/fonts/LiberationMono-Bold.ttf"})
            QFontDatabase::addApplicationFontFromData(
                QResource(QLatin1String(face)).uncompressedData());
        return true;
    }();
    (void)registered;
}

QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// Both arguments go into the markup as they are, so the caller escapes them; hashText relies on
// this to pass its own tags. The two-argument arg fills both places in one pass, so a "%1" or "%2"
// inside a value is left alone.
QString row(const QString& label, const QString& value) {
    return QStringLiteral("<tr><td class='label' width='30%'>%1</td><td>%2</td></tr>")
        .arg(label, value);
}

// The hash in two halves of 32 digits, so that it fits the page and reads
// aloud in pieces.
QString hashText(const QString& hash) {
    // Only a full 64-digit hash is split; text of another length is shown whole, in the sheet's
    // normal face.
    if (hash.size() != 64)
        return escaped(hash);
    return QStringLiteral("<span class='mono'>%1<br>%2</span>")
        .arg(escaped(hash.left(32)), escaped(hash.mid(32)));
}

// Builds the page as one string in the HTML subset that QTextDocument understands. Text taken from
// the sheet has to pass through escaped, or a vessel name with "<" or "&" in it would be read as
// markup.
QString sheetHtml(const CommissioningSheet& sheet) {
    QString html = QStringLiteral(
        "<html><head><style>"
        "body { font-family: 'Liberation Sans'; font-size: 11pt; }"
        "h1 { font-size: 20pt; font-weight: bold; margin-top: 4pt; margin-bottom: 10pt; }"
        "h2 { font-size: 13pt; font-weight: bold; margin-bottom: 4pt; }"
        ".gap { font-size: 8pt; }"
        "td.label { color: #404040; }"
        "th { text-align: left; }"
        ".title { font-size: 10pt; color: #404040; }"
        ".mono { font-family: 'Liberation Mono'; font-weight: bold; font-size: 9pt; }"
        ".foot { font-size: 9pt; color: #404040; }"
        "</style></head><body>");
    html += QStringLiteral("<p class='title'>Commissioning sheet of the VHF radio</p>");
    html += QStringLiteral("<h1>%1</h1>").arg(escaped(sheet.vessel));
    html += QStringLiteral("<table width='100%' cellspacing='0' cellpadding='3'>");
    html += row(QStringLiteral("MMSI"), escaped(sheet.mmsi));
    html += row(QStringLiteral("ATIS identity"), escaped(sheet.atisMmsi));
    html += row(QStringLiteral("Band"), escaped(sheet.band));
    html += row(QStringLiteral("Mode"), escaped(sheet.mode));
    html += row(QStringLiteral("International weather"), escaped(sheet.weather));
    html += row(QStringLiteral("Band swap (USA/INT)"), escaped(sheet.bandSwap));
    html += row(QStringLiteral("Private channels"), escaped(sheet.privateChannels));
    html += QStringLiteral("</table>");

    // The small paragraph with a non-breaking space makes the distance between two sections.
    html += QStringLiteral("<p class='gap'>&nbsp;</p><h2>Private channels in use</h2>");
    if (sheet.channels.isEmpty()) {
        html += QStringLiteral("<p>None.</p>");
    } else {
        html +=
            QStringLiteral("<table width='60%' cellspacing='0' cellpadding='1'><tr><th>Channel</th>"
                           "<th>Frequency</th><th>Power</th></tr>");
        // The number is filled in first and holds only digits; the two texts then go in together,
        // so neither can be mistaken for a place marker.
        for (const CommissioningSheet::Channel& channel : sheet.channels)
            html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>")
                        .arg(channel.number)
                        .arg(escaped(channel.frequency), escaped(channel.power));
        html += QStringLiteral("</table>");
    }

    html += QStringLiteral("<p class='gap'>&nbsp;</p><h2>Sent to the radio</h2><table width='100%' "
                           "cellspacing='0' cellpadding='3'>");
    html += row(QStringLiteral("Handed to the port"),
                QStringLiteral("%1 at %2").arg(escaped(sheet.device), escaped(sheet.sentAt)));
    html += row(QStringLiteral("Frame SHA-256"), hashText(sheet.frameSha256));
    html += row(QStringLiteral("Settings file"), escaped(sheet.file));
    html += QStringLiteral("</table>");

    // These fields take no value from the sheet: the underscores are lines to fill in by hand.
    html += QStringLiteral("<p class='gap'>&nbsp;</p><h2>Commissioned by</h2>"
                           "<table width='100%' cellspacing='0' cellpadding='6'>"
                           "<tr><td class='label' width='30%'>Technician</td>"
                           "<td>_______________________________________</td></tr>"
                           "<tr><td class='label'>Date</td><td>____________________</td></tr>"
                           "<tr><td class='label'>Signature</td>"
                           "<td>_______________________________________</td></tr></table>");
    html +=
        QStringLiteral("<p class='foot'><br>Written by %1</p>").arg(escaped(sheetProgramLine()));
    html += QStringLiteral("</body></html>");
    return html;
}

// The text of every block some of whose letters no font has: laid out
// anew in the block's face, as the sheet sets it, a letter that no face of
// the machine has comes out as the missing glyph, 0.
QStringList lettersWithoutFont(const QTextDocument& document) {
    QStringList texts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Trimming also removes non-breaking spaces, so the gap paragraphs are passed over along
        // with empty blocks.
        if (block.text().trimmed().isEmpty())
            continue;
        QTextLayout layout(block.text(), block.charFormat().font());
        layout.beginLayout();
        // createLine returns an invalid line once the whole text is placed. The lines must be made
        // before glyphRuns has anything to return.
        while (layout.createLine().isValid()) {
        }
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns()) {
            // One missing glyph is enough: the block's text is added once and its other runs are
            // not looked at. A table cell has a block of its own, so a bad vessel name or value is
            // reported without its label.
            if (run.glyphIndexes().contains(0)) {
                texts << block.text();
                break;
            }
        }
    }
    return texts;
}
} // namespace

Paper defaultPaper(const QLocale& locale) {
    switch (locale.territory()) {
    case QLocale::UnitedStates:
    case QLocale::Canada:
    case QLocale::Mexico:
    case QLocale::Philippines:
    case QLocale::PuertoRico:
    case QLocale::Chile:
    case QLocale::Colombia:
    case QLocale::Venezuela:
    case QLocale::CostaRica:
    case QLocale::Guatemala:
    case QLocale::Panama:
    case QLocale::DominicanRepublic:
    case QLocale::ElSalvador:
    case QLocale::Nicaragua:
        return Paper::Letter;
    default:
        return Paper::A4;
    }
}

std::optional<Paper> paperNamed(const QString& name) {
    // The whole name must match apart from case: "A4" is accepted, "a4 " with a space is not.
    if (name.compare(QLatin1String("a4"), Qt::CaseInsensitive) == 0)
        return Paper::A4;
    if (name.compare(QLatin1String("letter"), Qt::CaseInsensitive) == 0)
        return Paper::Letter;
    return std::nullopt;
}

QPageSize pageSizeOf(Paper paper) {
    return QPageSize(paper == Paper::Letter ? QPageSize::Letter : QPageSize::A4);
}

QPageLayout sheetPageLayout(const QPageSize& pageSize) {
    // Margins are left, top, right, bottom. On A4, 210 by 297 mm, they leave 170 by 261 mm for the
    // sheet.
    return QPageLayout(pageSize, QPageLayout::Portrait, QMarginsF(20, 18, 20, 18),
                       QPageLayout::Millimeter);
}

QStringList paintSheets(const QList<CommissioningSheet>& sheets, QPagedPaintDevice& device) {
    // The faces must be known before the first document is laid out, or its text would be measured
    // in a substitute font.
    registerSheetFaces();
    QStringList missing;
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("The sheets cannot be painted: the printer or file refused them.");
    // The page within its margins, in the device's own units.
    const QRect page = device.pageLayout().paintRectPixels(device.logicalDpiX());
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        // The device already stands on its first page, so a new one is started only between
        // sheets: three sheets take two calls.
        if (i > 0)
            device.newPage();
        QTextDocument document;
        // Makes the layout measure fonts at the device's resolution instead of the screen's. At
        // 300 dots per inch, 11 pt text is about 46 units high, which matches the units of page.
        document.documentLayout()->setPaintDevice(&device);
        QFont face(SheetSans);
        face.setPointSizeF(11);
        document.setDefaultFont(face);
        document.setHtml(sheetHtml(sheets[i]));
        // One page, whatever the paper: a sheet taller than the page is
        // set smaller, wider in proportion, until it fits.
        qreal scale = 1;
        // Height is compared as it will appear on paper. Say the page is 1000 by 2000 and the text
        // comes out 2500 high: scale becomes 2000 / 2500 * 0.995 = 0.796 and the next pass lays
        // the text out about 1256 wide. The wider lines may wrap less, so the height is measured
        // again instead of being assumed. The factor 0.995 aims slightly below the limit, so that
        // rounding does not cost another pass.
        for (int pass = 0; pass < 4; ++pass) {
            document.setTextWidth(page.width() / scale);
            const qreal height = document.size().height() * scale;
            if (height <= page.height())
                break;
            scale *= page.height() / height * 0.995;
        }
        missing += lettersWithoutFont(document);
        painter.save();
        // Saved and restored around each sheet, since scaling multiplies into the painter's
        // current transform and would otherwise carry over to the next page.
        painter.scale(scale, scale);
        // The rectangle is in the document's own units, before scaling: at 0.796 a page of 1000 by
        // 2000 covers about 1256 by 2513 of them.
        document.drawContents(&painter, QRectF(0, 0, page.width() / scale, page.height() / scale));
        painter.restore();
    }
    painter.end();
    // Sheets can share a text, such as one vessel's name; the warning should quote it once.
    missing.removeDuplicates();
    return missing;
}

SheetsPdf sheetsPdf(const QList<CommissioningSheet>& sheets, const QPageSize& pageSize) {
    SheetsPdf pdf;
    // The buffer writes straight into pdf.bytes, so pdf must outlive it.
    QBuffer buffer(&pdf.bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer keeps a pointer to buffer; the inner scope ends it before the bytes are
        // returned.
        QPdfWriter writer(&buffer);
        writer.setCreator(sheetProgramLine());
        // front() is reached only with exactly one sheet; an empty list gets the plural title.
        writer.setTitle(sheets.size() == 1
                            ? QStringLiteral("Commissioning sheet: %1").arg(sheets.front().vessel)
                            : QStringLiteral("Commissioning sheets"));
        // Resolution and page layout must be set before paintSheets, which takes its page
        // rectangle and font sizes from them.
        writer.setResolution(300);
        writer.setPageLayout(sheetPageLayout(pageSize));
        pdf.missingLetters = paintSheets(sheets, writer);
    }
    return pdf;
}

QString missingLettersWarning(const QStringList& texts) {
    if (texts.isEmpty())
        return {};
    QStringList quoted;
    for (const QString& text : texts)
        quoted << QLatin1Char('"') + shownText(text, -1) + QLatin1Char('"');
    return QStringLiteral("warning: no font on this machine has some letters of %1, which show as "
                          "boxes on the sheet. Install a font that has them (on Debian "
                          "fonts-noto-cjk for Chinese, Japanese and Korean, fonts-noto-core for "
                          "most other scripts) and write the sheets again.")
        .arg(quoted.join(QStringLiteral(", ")));
}

std::unique_ptr<QGuiApplication> guiForCommandLine() {
    if (QCoreApplication* existing = QCoreApplication::instance()) {
        // A QApplication passes too, as it derives from QGuiApplication; a bare QCoreApplication
        // cannot provide fonts or painting.
        if (!qobject_cast<QGuiApplication*>(existing))
            throw std::logic_error("Sheets need a QGuiApplication");
        return nullptr;
    }
    // Qt reads the variable while the application object is constructed, so it has to be set
    // first. It replaces a value the user has set; a null platform leaves the environment as it
    // was.
    if (const char* platform = commandLinePlatform())
        qputenv("QT_QPA_PLATFORM", platform);
    // QGuiApplication keeps a reference to argc and uses argv for as long as it lives. Static
    // storage lets both outlast this function, since the caller holds on to the returned object.
    static int argc = 1;
    static char program[] = "veskal-cli";
    static char* argv[] = {program, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}
