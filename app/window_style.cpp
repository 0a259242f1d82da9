// SPDX-License-Identifier: GPL-3.0-or-later
// The window's own style over Fusion. It draws, one way on every Qt, the
// primitives of this window that Fusion's releases draw differently: the
// group-box frame (its top edge) and the scroll bar (its groove edge, its
// slider and its arrow buttons). Their look is the one Fusion had when the
// window's picture (docs/window.png) was first taken; tests/window_style.png
// keeps them in every state. Everything else, and every metric, is Fusion's
// own.

#include "window_style.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QProxyStyle>
#include <QRawFont>
#include <QStyleFactory>
#include <QStyleOption>
#include <QtEndian>
#include <qdrawutil.h>

#include <algorithm>

namespace {
// A frame's edge and the shades of a button face, derived from the palette.
QColor outline(const QPalette& palette) {
    if (palette.window().style() == Qt::TexturePattern)
        return QColor(0, 0, 0, 160);
    return palette.window().color().darker(140);
}

QColor buttonFace(const QPalette& palette) {
    QColor face = palette.button().color();
    face = face.lighter(100 + std::max(1, (180 - qGray(face.rgb())) / 6));
    face.setHsv(face.hue(), static_cast<int>(face.saturation() * 0.75), face.value());
    return face;
}

// The faint light line just inside a raised edge.
const QColor InnerLight(255, 255, 255, 30);

// a and b mixed channel by channel, percent of a.
QColor blended(const QColor& a, const QColor& b, int percent) {
    QColor mix = a;
    mix.setRed(a.red() * percent / 100 + b.red() * (100 - percent) / 100);
    mix.setGreen(a.green() * percent / 100 + b.green() * (100 - percent) / 100);
    mix.setBlue(a.blue() * percent / 100 + b.blue() * (100 - percent) / 100);
    return mix;
}

// The caption's band above a group box's frame: a line of text or an
// indicator, whichever is taller, and three pixels; three pixels alone for
// a box without caption or check box.
constexpr int FrameGap = 3;

class WindowStyle : public QProxyStyle {
public:
    explicit WindowStyle(QStyle* fusion) : QProxyStyle(fusion) {}

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        if (control == CC_GroupBox && part == SC_GroupBoxFrame)
            if (const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option))
                return groupBoxFrame(*box);
        return QProxyStyle::subControlRect(control, option, part, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameGroupBox && drawGroupBoxFrame(*option, painter))
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        if (control == CC_ScrollBar && !styleHint(SH_ScrollBar_Transient, option, widget))
            if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
                drawScrollBar(*bar, painter, widget);
                return;
            }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

private:
    QRect groupBoxFrame(const QStyleOptionGroupBox& box) const {
        int top = FrameGap;
        if (!box.text.isEmpty() || box.subControls.testFlag(SC_GroupBoxCheckBox))
            top += std::max(QProxyStyle::pixelMetric(PM_ExclusiveIndicatorHeight),
                            box.fontMetrics.height());
        return box.rect.adjusted(0, top, 0, 0);
    }

    // The frame is Qt's own group-box picture, its corners kept and its
    // edges stretched over the frame's place.
    bool drawGroupBoxFrame(const QStyleOption& option, QPainter* painter) const {
        const QPixmap picture(
            QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"));
        if (picture.isNull())
            return false;
        qDrawBorderPixmap(painter, option.rect, QMargins(6, 6, 6, 6), picture);
        return true;
    }

    void drawScrollBar(const QStyleOptionSlider& bar, QPainter* painter,
                       const QWidget* widget) const;
    static void drawArrow(Qt::ArrowType type, const QStyleOption& option, QPainter* painter,
                          const QRect& place, const QColor& colour);
};

void WindowStyle::drawScrollBar(const QStyleOptionSlider& bar, QPainter* painter,
                                const QWidget* widget) const {
    const bool horizontal = bar.orientation == Qt::Horizontal;
    const bool pressed = bar.state & State_Sunken;
    const QRect subLine = subControlRect(CC_ScrollBar, &bar, SC_ScrollBarSubLine, widget);
    const QRect addLine = subControlRect(CC_ScrollBar, &bar, SC_ScrollBarAddLine, widget);
    const QRect slider = subControlRect(CC_ScrollBar, &bar, SC_ScrollBarSlider, widget);
    const QRect groove = subControlRect(CC_ScrollBar, &bar, SC_ScrollBarGroove, widget);
    const QRect& rect = bar.rect;

    const QColor face = buttonFace(bar.palette);
    const QColor faceLight = face.lighter(118);
    QColor edge = outline(bar.palette);
    edge.setAlpha(180);
    QColor arrow = bar.palette.windowText().color();
    arrow.setAlpha(160);

    // Shades run across the bar, from one long edge to the other.
    const auto across = [horizontal](const QRect& r) {
        return horizontal ? QLinearGradient(r.center().x(), r.top(), r.center().x(), r.bottom())
                          : QLinearGradient(r.left(), r.center().y(), r.right(), r.center().y());
    };

    painter->save();
    if (bar.subControls & SC_ScrollBarGroove) {
        QLinearGradient trough = across(rect);
        trough.setColorAt(0, face.darker(107));
        trough.setColorAt(0.1, face.darker(105));
        trough.setColorAt(0.9, face.darker(105));
        trough.setColorAt(1, face.darker(107));
        painter->save();
        painter->fillRect(rect, trough);
        painter->setPen(edge);
        if (horizontal)
            painter->drawLine(rect.topLeft(), rect.topRight());
        else
            painter->drawLine(rect.topLeft(), rect.bottomLeft());
        // A faint edge inside the groove, its far side and its end left out.
        QColor faint = edge;
        faint.setAlpha(40);
        painter->setPen(faint);
        painter->setBrush(Qt::NoBrush);
        painter->setClipRect(groove.adjusted(1, 0, -1, -3));
        painter->drawRect(groove.adjusted(1, 0, -1, -1));
        painter->restore();
    }

    QLinearGradient raised = across(slider);
    raised.setColorAt(0, face.lighter(108));
    raised.setColorAt(1, face);
    QLinearGradient hovered = across(slider);
    hovered.setColorAt(0, faceLight.darker(102));
    hovered.setColorAt(1, face.lighter(102));
    const QColor held = blended(faceLight, face, 40);

    if (bar.subControls & SC_ScrollBarSlider) {
        const bool active = bar.activeSubControls & SC_ScrollBarSlider;
        painter->setPen(edge);
        if (active && (bar.state & State_Sunken))
            painter->setBrush(held);
        else if (active && (bar.state & State_MouseOver))
            painter->setBrush(hovered);
        else
            painter->setBrush(raised);
        painter->drawRect(slider.adjusted(horizontal ? -1 : 0, horizontal ? 0 : -1,
                                          horizontal ? 0 : 1, horizontal ? 1 : 0));
        painter->setPen(InnerLight);
        painter->drawRect(slider.adjusted(horizontal ? 0 : 1, horizontal ? 1 : 0, -1, -1));
    }

    const bool rightToLeft = bar.direction == Qt::RightToLeft;
    // An arrow button: its face, the line between it and the slider's track
    // (as long as the slider is wide), a light line inside its edge, and its
    // arrow. The one at the start (up or left) shows a hovered face when the
    // mouse is over it, the one at the end a held one.
    const auto arrowButton = [&](SubControl part, const QRect& button, const QRect& inner,
                                 Qt::ArrowType type) {
        const bool atStart = part == SC_ScrollBarSubLine;
        const bool active = bar.activeSubControls & part;
        if (active && pressed)
            painter->setBrush(face);
        else if (active)
            painter->setBrush(atStart ? QBrush(hovered) : QBrush(held));
        else
            painter->setBrush(raised);
        painter->setPen(Qt::NoPen);
        painter->drawRect(button.adjusted(horizontal ? 0 : 1, horizontal ? 1 : 0, 0, 0));
        painter->setPen(edge);
        if (horizontal) {
            const int x = (atStart != rightToLeft) ? button.right() : button.left();
            painter->drawLine(x, slider.top(), x, slider.bottom());
        } else {
            const int y = atStart ? button.bottom() : button.top();
            painter->drawLine(slider.left(), y, slider.right(), y);
        }
        painter->setBrush(Qt::NoBrush);
        painter->setPen(InnerLight);
        painter->drawRect(inner);
        drawArrow(type, bar, painter, inner, arrow);
    };
    if (bar.subControls & SC_ScrollBarSubLine)
        arrowButton(SC_ScrollBarSubLine, subLine,
                    subLine.adjusted(horizontal ? 0 : 1, horizontal ? 1 : 0, horizontal ? -2 : -1,
                                     horizontal ? -1 : -2),
                    horizontal ? (rightToLeft ? Qt::RightArrow : Qt::LeftArrow) : Qt::UpArrow);
    if (bar.subControls & SC_ScrollBarAddLine)
        arrowButton(SC_ScrollBarAddLine, addLine, addLine.adjusted(1, 1, -1, -1),
                    horizontal ? (rightToLeft ? Qt::LeftArrow : Qt::RightArrow) : Qt::DownArrow);
    painter->restore();
}

// A filled triangle, 8 by 4 pixels at 96 dpi (smaller in a smaller place),
// centred in the place; drawn into a picture of the place's size first, so
// that its soft edges are the same wherever it lands.
void WindowStyle::drawArrow(Qt::ArrowType type, const QStyleOption& option, QPainter* painter,
                            const QRect& place, const QColor& colour) {
    if (place.isEmpty())
        return;
    const qreal dpi =
        QCoreApplication::testAttribute(Qt::AA_Use96Dpi) ? 96.0 : option.fontMetrics.fontDpi();
    const int width = static_cast<int>(14 * dpi / 96);
    const int height = static_cast<int>(8 * dpi / 96);
    const int size = std::min({height, width, place.height(), place.width()});

    const qreal ratio = qApp->devicePixelRatio();
    QPixmap picture(place.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter draw(&picture);
    QRectF box(0, 0, size, height * size / width);
    if (type == Qt::LeftArrow || type == Qt::RightArrow)
        box = box.transposed();
    box.moveTo((place.width() - box.width()) / 2.0, (place.height() - box.height()) / 2.0);
    QPolygonF triangle;
    switch (type) {
    case Qt::DownArrow:
        triangle << box.topLeft() << box.topRight() << QPointF(box.center().x(), box.bottom());
        break;
    case Qt::RightArrow:
        triangle << box.topLeft() << box.bottomLeft() << QPointF(box.right(), box.center().y());
        break;
    case Qt::LeftArrow:
        triangle << box.topRight() << box.bottomRight() << QPointF(box.left(), box.center().y());
        break;
    default:
        triangle << box.bottomLeft() << box.bottomRight() << QPointF(box.center().x(), box.top());
        break;
    }
    draw.setPen(Qt::NoPen);
    draw.setBrush(colour);
    draw.setRenderHint(QPainter::Antialiasing);
    draw.drawPolygon(triangle);
    draw.end();
    painter->drawPixmap(place, picture);
}
} // namespace

void useWindowStyle(QApplication& application) {
    if (application.style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        return;
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(new WindowStyle(fusion));
}

int steadyLineSpacing(const QFont& font) {
    const QFontMetrics metrics(font);
    const QRawFont face = QRawFont::fromFont(font);
    // The line gap is the signed 16-bit value at byte 8 of 'hhea', in font units.
    const QByteArray hhea = face.fontTable("hhea");
    if (hhea.size() < 10 || face.unitsPerEm() <= 0)
        return metrics.lineSpacing();
    const qint16 lineGap = qFromBigEndian<qint16>(hhea.constData() + 8);
    return metrics.height() + std::max(0, qRound(lineGap * face.pixelSize() / face.unitsPerEm()));
}
