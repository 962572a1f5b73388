#pragma once

// Qt's own texts (dialog buttons and titles, the file, font and printer
// dialogs) in Slovak, as the rest of the interface, whatever the system's
// language.

#include <QTranslator>

// Qt's Slovak catalogue, with what it lacks filled in: the standard buttons
// of Qt 6 look their texts up under a context the catalogue of Qt 5 does not
// have, so they are taken from the one it does.
class SlovakTexts : public QTranslator {
public:
    // Loads the catalogue from Qt's translations folder; false when it is not
    // installed (the texts then stay Qt's English ones).
    bool Load();
    QString translate(const char *context, const char *sourceText,
                      const char *disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }

private:
    QTranslator catalogue_;
};

// Installs the Slovak texts into the application; call once after the
// application object exists. Returns whether Qt's catalogue was found.
bool InstallSlovakTexts();
