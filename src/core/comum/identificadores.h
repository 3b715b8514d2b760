#pragma once
// Checks of the identifiers typed by the user or read from a file: CNPJ, CPF, state
// registration, e-mail address and stored date. Each answers yes or no and shows nothing;
// the callers choose their own words.
#include <QString>
#include <stdexcept>

namespace kemst {

// The state-registration checker library (DllInscE32) could not be loaded from the
// program folder, or it lacks its entry point. what() is the message shown to the user
// (UTF-8); mensagem() the same text as a QString.
class ErroCargaInscricao : public std::runtime_error {
public:
    ErroCargaInscricao();
    QString mensagem() const;
};

// A CNPJ with correct check digits. Every ".", "/" and "-" is ignored wherever it stands;
// what remains must be exactly 14 digits.
bool ValidaCNPJ(const QString &cnpj);

// A CPF with correct check digits. Every "." and "-" is ignored (a "/" is not); what
// remains must be the 9 digits of the base followed by the two check digits.
bool ValidaCPF(const QString &cpf);

// The text without every character of `retirar`.
QString semCaracteres(QString texto, const QString &retirar);

// The registration is valid for the state, as DllInscE32 judges it; the number is passed
// exactly as given (no blanks or punctuation removed). The library is loaded on the first
// call and kept loaded. Throws ErroCargaInscricao when it cannot be loaded.
bool ValidaInscricaoEstadual(const QString &inscricao, const QString &sigla);

// The text matches the system's e-mail pattern as a whole.
bool ValidaEmail(const QString &email);

// The text, DDMMYYYY after trimming, names a real date of the Gregorian calendar. The text
// is rewritten in every case: day, month and year are cut by position (characters 1-2,
// 3-4, 5-8), each read as a number and filled with zeros on the left to 2, 2 and 4
// characters; a part that is not a number becomes zeros.
bool ValidaData(QString &data);

// Where DllInscE32 is looked for: KEMST_PLUGINS when set, else the executable's folder.
QString pastaBibliotecaInscricao();

} // namespace kemst
