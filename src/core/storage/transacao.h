#pragma once
// A unit of work on the data module's one transaction: made where the work starts,
// commit() where it ends. Left any other way — an exception, an early return — the
// transaction is rolled back, so nothing half-written stays behind.
//
// The data module has a single transaction, started by the first statement: a rollback
// takes back everything not yet committed, also work begun before the guard was made.
// Commit what must stay before making the guard.
#include <QString>
#include <optional>

namespace kemst {

class Interacao;
class TDMKEMST;

class Transacao {
public:
    // interacao: where a rollback that fails is said (the program's own when null).
    explicit Transacao(TDMKEMST &dm, Interacao *interacao = nullptr);
    // Rolls back unless the work was committed. Never throws: a rollback that fails is
    // said to the user.
    ~Transacao();
    Transacao(const Transacao &) = delete;
    Transacao &operator=(const Transacao &) = delete;

    // Ends the unit with a commit. A commit that fails throws the database error and
    // leaves the guard armed, so the work is rolled back when the scope is left. When the
    // connection broke during the unit (and was opened again), what the unit wrote before
    // is gone: nothing is committed and the lost connection is thrown.
    void commit();
    // Commits and keeps the transaction open (the registers' way of saving each change).
    void commitRetaining();
    // Ends the unit now with a rollback, said and not thrown when it fails; false then.
    bool desfazer();

    bool concluida() const { return concluida_; }

private:
    TDMKEMST &dm_;
    Interacao *interacao_;
    int quedas_;
    bool concluida_ = false;
    void exigirConexaoInteira() const;
};

// Rolls the data module's transaction back now and never throws. A failure is said
// through interacao (the program's own when null; the standard error output when the
// program has none) and false is returned.
bool desfazerTransacao(TDMKEMST &dm, Interacao *interacao = nullptr) noexcept;

// The same rollback for callers that report in their own way: Firebird's text of the
// failure, nothing when the rollback went through.
[[nodiscard]] std::optional<QString> falhaAoDesfazer(TDMKEMST &dm) noexcept;

} // namespace kemst
