#pragma once

// The look of the program's windows: Fusion, with the smaller metrics the
// forms were laid out for. The windows place every control at a fixed pixel
// position and size; under Fusion's own metrics (14 px indicators, a group-box
// title row that pushes the frame below the first row of controls, wide combo
// arrows, 80 px minimum buttons) captions came out cut or covered. With these
// metrics every caption shows whole without moving a control.

#include <QProxyStyle>

class FormStyle : public QProxyStyle {
public:
    FormStyle();

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                         SubControl subControl, const QWidget *widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;
};

// Makes FormStyle the application's style (the application owns it).
void InstallFormStyle();
