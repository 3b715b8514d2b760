#pragma once
// How long a transaction waits for a row another user holds before giving up.

namespace kemst::banco {

// While one lives, the transactions this process starts wait up to `segundos` for a
// locked row (then fail with a lock time-out) instead of failing at once; 0 keeps the
// immediate failure. The previous wait comes back when it ends.
class EsperaTravas {
public:
    explicit EsperaTravas(int segundos);
    ~EsperaTravas();
    EsperaTravas(const EsperaTravas &) = delete;
    EsperaTravas &operator=(const EsperaTravas &) = delete;

private:
    int anterior_;
};

// "Banco"/"EsperaTravas": seconds an import waits for a row another user holds (10 when
// absent or not a number, at most 600).
int esperaTravasConfigurada();

// A refusal because another transaction holds or has just changed the row: a lock
// conflict, a lock time-out, a deadlock or an update conflict.
bool conflitoDeTravas(int codigo);

} // namespace kemst::banco
