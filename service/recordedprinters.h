#pragma once

// Files that print on a printer of their own rather than the current one: a
// printout of the history printed again goes to the printer it was printed
// on before.

#include <QString>

#include <string>
#include <unordered_map>

class RecordedPrinters {
public:
    // The file queued as name prints on printer (a name as the printer list
    // spells it); an empty printer forgets it.
    void Set(const std::string &name, const QString &printer);
    void Forget(const std::string &name) { printers_.erase(name); }
    // The printer name prints on; empty for the current one.
    QString For(const std::string &name) const;

private:
    std::unordered_map<std::string, QString> printers_;
};
