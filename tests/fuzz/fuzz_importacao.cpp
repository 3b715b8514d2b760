// The own-system file, from its bytes to the point where the import would write: the
// layout check, the content check (only on a file whose layout passed) and, for a file
// both accept, the import's reader of each record.
//
// Rules held for every input:
//  - a refused file says why in an error box, carries no declaration and no write
//    failure; its messages are those of the check that refused it;
//  - the content check runs only when the layout check passed: a layout refusal shows
//    one box, the layout's, and the content check's messages never appear with it;
//  - what both checks accept, the import's reader reads without refusing a field.
// Memory: inputs up to 64 KiB; no allocation above 64 MiB (1 KiB per input byte).
#include "apoio_fuzz.h"

#include "import/conversao_registros.h"
#include "import/importacao_sistema_proprio.h"
#include "import/verificacao_arquivo.h"
#include "layouts/registro_fixo.h"
#include "storage/auxiliares.h"
#include "storage/interacao.h"

#include <cstdint>

using namespace kemst;
using namespace kemst::importacao;

namespace {

bool umaCaixaDeErro(const InteracaoRoteirizada &i, const QString &texto)
{
    return i.registros.size() == 1 && i.registros[0].icone == Icone::Erro && i.registros[0].texto == texto
           && !i.registros[0].foiPergunta;
}

// Every record of an accepted file through the import's reader, grouped as the import
// groups them: each "A0" with the records after it; records before the first "A0" are
// not part of a declaration.
void lerComoAImportacao(const RegistrosArquivo &registros)
{
    bool temGuia = false;
    ChaveDeclaracao chave;
    registros.paraCada([&](const RegistrosArquivo::Registro &r) {
        const QString l = r.texto();
        try {
            switch (r.tipo()) {
            case '0': {
                const GuiaImportada g = lerA0(l);
                chave = g.guia.chave;
                lerVencimentos(l, chave);
                temGuia = true;
                break;
            }
            case '1':
            case '2':
                if (temGuia)
                    lerAnexo12(l, chave);
                break;
            case '3':
                if (temGuia)
                    lerAnexo3(l, chave);
                break;
            case '4':
                if (temGuia)
                    lerAnexoEC87(l, chave);
                break;
            default: break;
            }
        } catch (const registro::ErroCampo &e) {
            fuzz::regraViolada("o leitor da importação aceita o que as verificações aceitaram", __FILE__, __LINE__,
                               QStringLiteral("linha %1: %2").arg(r.numero).arg(e.mensagem()));
        }
    });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::pasta();
    // (the registration checker is loaded from the target's folder, as from the programs')
    carregarEstados({{QStringLiteral("RS"), QStringLiteral("43"), QStringLiteral("Rio Grande do Sul")},
                     {QStringLiteral("SP"), QStringLiteral("35"), QStringLiteral("São Paulo")},
                     {QStringLiteral("MG"), QStringLiteral("31"), QStringLiteral("Minas Gerais")}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho)
{
    const QString caminho = fuzz::escrever(QStringLiteral("arquivo.txt"), fuzz::bytes(dados, tamanho));

    // The whole check as the import dialog and "kemst verificar" run it.
    InteracaoRoteirizada i;
    const ResultadoImportacao r = verificarArquivo(caminho, i);
    FUZZ_EXIGIR(r.guias == 0 && r.inconsistentes.isEmpty() && r.falha.isEmpty());
    if (!r.importado())
        FUZZ_EXIGIR(!i.registros.empty() && i.registros.back().icone == Icone::Erro && !i.registros.back().texto.isEmpty());

    // The same steps one by one, on the same file.
    RegistrosArquivo registros;
    QString erro;
    FUZZ_EXIGIR(lerRegistros(caminho, registros, &erro), erro);
    const ResultadoLayout layout = verificarLayout(registros);
    if (layout.falhaConversao) {
        FUZZ_EXIGIR(r.situacao == SituacaoImportacao::FalhaConversao);
        FUZZ_EXIGIR(r.mensagens == QStringList{*layout.falhaConversao});
        FUZZ_EXIGIR(umaCaixaDeErro(i, *layout.falhaConversao));
        return 0;
    }
    if (!layout.mensagens.isEmpty()) {
        FUZZ_EXIGIR(r.situacao == SituacaoImportacao::LayoutInvalido);
        FUZZ_EXIGIR(r.mensagens == layout.mensagens);
        FUZZ_EXIGIR(umaCaixaDeErro(i, QStringLiteral("Erro no Layout do arquivo, nenhuma KEM-ST foi importada.")));
        return 0;
    }
    InteracaoRoteirizada ic;
    const ResultadoConteudo conteudo = verificarConteudo(registros, &ic);
    if (!conteudo.mensagens.isEmpty() || conteudo.interrompida) {
        FUZZ_EXIGIR(r.situacao == SituacaoImportacao::ConteudoInvalido);
        FUZZ_EXIGIR(r.mensagens == conteudo.mensagens);
        // an early stop has shown its own box before the refusal's
        FUZZ_EXIGIR(!conteudo.interrompida || !ic.registros.empty());
        FUZZ_EXIGIR(i.registros.back().texto == QStringLiteral("Erro no arquivo, nenhuma KEM-ST foi importada."));
        return 0;
    }
    FUZZ_EXIGIR(r.situacao == SituacaoImportacao::Importado && r.mensagens.isEmpty() && i.registros.empty());
    lerComoAImportacao(registros);
    return 0;
}
