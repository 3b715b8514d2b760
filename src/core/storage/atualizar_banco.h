#pragma once
namespace kemst {
class TDMKEMST;
namespace banco { class Conexao; }
// Brings any database to the current structure and completes the catalogue. Seven
// independent steps, each guarded by the database's own metadata; errors are
// swallowed per step; a current database is left untouched.
void AtualizarBanco(TDMKEMST &dm);
void AtualizarBanco(banco::Conexao &con);
} // namespace kemst
