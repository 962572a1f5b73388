#include "app/formstyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

using namespace Qt::StringLiterals;

namespace {

// Check box and radio button indicators of the size the forms were laid out
// for (Fusion's are 14 px).
constexpr int kIndicator = 13;
// The drop-down button of a combo box: a classic scroll bar's width less its
// frame (Fusion's is 19 px, which leaves "16.6cpi" no room in 57 px).
constexpr int kComboArrow = 16;
// Frame of a combo box on each side. The text is drawn a pixel inside the
// field, on each side.
constexpr int kComboFrame = 2;
constexpr int kComboTextMargin = 1;
// A button with a caption is never narrower than this.
constexpr int kMinButtonWidth = 75;
// The group-box title stands this far from the left edge, with this much room
// on each side of its text, where the frame line is broken for it.
constexpr int kTitleIndent = 8;
constexpr int kTitlePadding = 2;

bool TitledGroupBox(const QStyleOptionGroupBox &box)
{
    return !box.text.isEmpty() && !(box.subControls & QStyle::SC_GroupBoxCheckBox);
}

QColor Outline(const QPalette &palette) { return palette.window().color().darker(140); }

} // namespace

FormStyle::FormStyle() : QProxyStyle(QStyleFactory::create(u"Fusion"_s)) {}

int FormStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                           const QWidget *widget) const
{
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        return kIndicator;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize FormStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                  const QWidget *widget) const
{
    QSize hint = QProxyStyle::sizeFromContents(type, option, size, widget);
    switch (type) {
    case CT_PushButton:
        // Fusion widens every captioned button to 80 px; the label needs only
        // its text, the button margin and the frame.
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            if (!button->text.isEmpty()) {
                int width = size.width() + pixelMetric(PM_ButtonMargin, option, widget)
                            + 2 * pixelMetric(PM_DefaultFrameWidth, option, widget);
                if (button->features & QStyleOptionButton::AutoDefaultButton)
                    width += 2 * pixelMetric(PM_ButtonDefaultIndicator, option, widget);
                hint.setWidth(qMax(kMinButtonWidth, width));
            }
        }
        break;
    case CT_RadioButton:
    case CT_CheckBox:
        // The text with a pixel above and below, or the indicator if taller;
        // Fusion asks for five rows more than the text, which the forms' rows
        // of 16 pixels cannot give.
        hint.setHeight(qMax(size.height() + 2, kIndicator));
        break;
    case CT_LineEdit:
        // The text and the edit's own margins inside the frame; Fusion adds
        // four rows more.
        if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option))
            hint = size + QSize(2 * frame->lineWidth, 2 * frame->lineWidth);
        break;
    case CT_ToolButton:
        // A caption alone: the text inside the frame with a little room at the
        // sides, as the label is drawn there.
        if (const auto *tool = qstyleoption_cast<const QStyleOptionToolButton *>(option)) {
            if (tool->icon.isNull() && !tool->text.isEmpty()) {
                const int frame = pixelMetric(PM_DefaultFrameWidth, option, widget);
                hint = size + QSize(2 * frame + 4, 2 * frame);
            }
        }
        break;
    case CT_ComboBox:
        if (const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option)) {
            if (!combo->editable) {
                hint = QSize(size.width() + 2 * (kComboFrame + kComboTextMargin) + kComboArrow,
                             size.height() + 2 * kComboFrame);
            }
        }
        break;
    default:
        break;
    }
    return hint;
}

QRect FormStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                SubControl subControl, const QWidget *widget) const
{
    if (control == CC_GroupBox) {
        const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
        if (box && TitledGroupBox(*box)) {
            // The title sits on the frame's top line, not on a row of its own,
            // so the first row of controls may start right below the text.
            const int textHeight = box->fontMetrics.height();
            const int frameWidth = box->features & QStyleOptionFrame::Flat
                                       ? 0
                                       : pixelMetric(PM_DefaultFrameWidth, option, widget);
            QRect frame = box->rect;
            frame.setTop(textHeight / 2);
            switch (subControl) {
            case SC_GroupBoxFrame:
                return frame;
            case SC_GroupBoxContents:
                return box->rect.adjusted(frameWidth, textHeight, -frameWidth, -frameWidth);
            case SC_GroupBoxLabel: {
                const int textWidth =
                    box->fontMetrics.size(Qt::TextShowMnemonic, box->text).width();
                const QRect title(box->rect.left() + kTitleIndent, box->rect.top(),
                                  textWidth + 2 * kTitlePadding, textHeight);
                return visualRect(box->direction, box->rect, title);
            }
            default:
                break;
            }
        }
    }
    if (control == CC_ComboBox) {
        const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option);
        if (combo && !combo->editable) {
            const QRect &r = combo->rect;
            QRect part;
            switch (subControl) {
            case SC_ComboBoxArrow:
                part = QRect(r.right() - kComboFrame - kComboArrow + 1, r.top(),
                             kComboArrow + kComboFrame, r.height());
                break;
            case SC_ComboBoxEditField:
                part =
                    QRect(r.left() + kComboFrame, r.top() + kComboFrame,
                          r.width() - 2 * kComboFrame - kComboArrow, r.height() - 2 * kComboFrame);
                if (combo->state & (State_Sunken | State_On))
                    part.translate(1, 1);
                break;
            default:
                return QProxyStyle::subControlRect(control, option, subControl, widget);
            }
            return visualRect(combo->direction, r, part);
        }
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

void FormStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                   QPainter *painter, const QWidget *widget) const
{
    const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    if (control != CC_GroupBox || !box || !TitledGroupBox(*box)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QRect title = subControlRect(CC_GroupBox, option, SC_GroupBoxLabel, widget);
    painter->save();
    if (!(box->features & QStyleOptionFrame::Flat)) {
        // An etched frame, broken where the title stands.
        const QRect frame =
            subControlRect(CC_GroupBox, option, SC_GroupBoxFrame, widget).adjusted(0, 0, -1, -1);
        painter->setClipRegion(QRegion(box->rect).subtracted(QRegion(title)));
        painter->setPen(box->palette.light().color());
        painter->drawRect(frame.translated(1, 1));
        painter->setPen(Outline(box->palette));
        painter->drawRect(frame);
        painter->setClipping(false);
    }
    int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    if (!styleHint(SH_UnderlineShortcut, option, widget))
        flags |= Qt::TextHideMnemonic;
    painter->setPen(box->textColor.isValid() ? box->textColor
                                             : box->palette.color(QPalette::WindowText));
    drawItemText(painter, title, flags, box->palette, box->state & State_Enabled, box->text,
                 box->textColor.isValid() ? QPalette::NoRole : QPalette::WindowText);
    if (box->state & State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(*box);
        focus.rect = title;
        drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

void InstallFormStyle() { QApplication::setStyle(new FormStyle); }
