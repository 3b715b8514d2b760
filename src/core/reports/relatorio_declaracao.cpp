/*
 * Builds the printed declaration as report sections made of bands. lerDadosDeclaracao loads the
 * declaration, taxpayer, declarer, due dates and annex rows from the data module; secoesDeclaracao
 * turns them into a main section (identification header on every page, footer image, body bands)
 * plus one list section for each annex that has rows. Each band places its items in points
 * measured from its own top, with X0 as the left margin and Linha as the row height, and reports
 * its height so the layout can stack bands. Section contents are held in shared vectors that the
 * detail callbacks read by index when the layout asks for row i.
 */
#include "reports/relatorio_declaracao.h"

#include "storage/auxiliares.h"
#include "reports/cabecalho_relatorio.h"
#include "storage/dmkemst.h"

#include <array>
#include <memory>

namespace kemst {

namespace {

// Labels use bold 8, values plain 8 and block titles bold 9.
const FonteItem Rotulo{8, true}, Valor{8, false}, TituloBloco{9, true};
// Height of one text row in points, also used as the step between wrapped lines.
constexpr double Linha = 11;
const double X0 = MargensRelatorio.left();

// Label in bold and its value right after it, within largura; a value longer than the
// room left continues on the following lines. Returns the number of lines.
int campo(Banda &b, double x, double y, double largura, const QString &rotulo, const QString &valor)
{
    // Starts from the bold label font; a long label falls back to size 7 so that at least 40
    // points stay free for the value.
    FonteItem f = Rotulo;
    double lr = larguraTexto(rotulo, f);
    // Example: with the left column width of 294, a label measuring 260 needs 300 > 294, so it is
    // measured again at size 7.
    if (lr + 40 > largura) { // a label too long for the line is printed smaller
        f.tamanho = 7;
        lr = larguraTexto(rotulo, f);
    }
    // The extra point keeps the measured label from being clipped by its own box.
    b.texto(x, y, lr + 1, Linha, rotulo, f);
    // The value starts 4 points after the label; its width is clamped to zero when the label takes
    // the whole line, and the wrapped line count is returned so callers can advance y.
    return b.textoQuebrado(x + lr + 4, y, std::max(0.0, largura - lr - 4), Linha, valor, Valor);
}

Banda titulo(const QString &t)
{
    // A title band is 16 points high, with the 12-point-high title placed 3 points below its top.
    Banda b;
    b.altura = 16;
    b.texto(X0, 3, LarguraUtil, 12, t, TituloBloco);
    return b;
}

Banda cabecalhoPrincipal(const DadosRelatorioDeclaracao &d, const QDateTime &impressao)
{
    // Starts from the authority band and places the identification fields 2 points below it.
    Banda b = bandaAutoridade(TituloDeclaracao, impressao);
    const bool ha = d.declaracao.has_value();
    // When the declaration is missing, v blanks every value while the labels are still printed.
    const auto v = [ha](const QString &s) { return ha ? s : QString(); };
    const Declaracao &k = ha ? *d.declaracao : Declaracao{};
    const Contribuinte &c = d.contribuinte;
    // The right column starts 300 points from the margin; the left column stops 6 points short of
    // it, leaving a gap between the two.
    const double meio = 300, y0 = b.altura + 2;
    const double larguraEsq = meio - 6, larguraDir = LarguraUtil - meio;
    double y = y0;
    campo(b, X0, y, larguraEsq, QStringLiteral("CGC/TE:"), v(k.chave.gcgcte));
    campo(b, X0 + meio, y, larguraDir, QStringLiteral("Período:"), v(periodoRelatorio(k.chave.gmes, k.chave.gano)));
    y += Linha;
    // The company name may wrap, so y grows by as many rows as the name took.
    y += Linha * campo(b, X0, y, LarguraUtil, QStringLiteral("Razão Social:"), v(c.nome));
    campo(b, X0, y, larguraEsq, QStringLiteral("UF Favorecida:"), v(SiglaDaUF(c.uffav)));
    // The numeric CNPJ goes through text, cleaning and formatting before it is shown.
    campo(b, X0 + meio, y, larguraDir, QStringLiteral("CNPJ:"), v(FormatarCNPJ(LimparCNPJ(QString::number(c.cnpj)))));
    y += Linha;
    y += Linha * campo(b, X0, y, LarguraUtil, QStringLiteral("Endereço:"), v(c.endereco));
    // A zero state code prints as an empty value.
    campo(b, X0, y, larguraEsq, QStringLiteral("UF:"), v(c.uf ? SiglaDaUF(c.uf) : QString()));
    campo(b, X0 + meio, y, larguraDir, QStringLiteral("Telefone:"), v(telefoneRelatorio(c.dddFone, c.nroFone)));
    y += Linha;
    campo(b, X0, y, LarguraUtil, QStringLiteral("KEM-ST sem movimento:"), v(simNao(k.semMovimento)));
    y += Linha;
    // This label is too long for one row and wraps its value after it.
    campo(b, X0, y, LarguraUtil,
          QStringLiteral("É distribuidora de combustíveis derivados de petróleo ou T.R.R.,  e realizou operações "
                         "destinadas à  UF favorecida:"),
          v(simNao(k.distribuidor)));
    y += Linha;
    campo(b, X0, y, larguraEsq, QStringLiteral("EC N° 87/15 com movimento:"), v(simNao(k.ec87)));
    campo(b, X0 + meio, y, larguraDir, QStringLiteral("Retificadora:"), v(simNao(k.retificacao)));
    y += Linha;
    campo(b, X0, y, larguraEsq, QStringLiteral("Efetuou tranferências para a UF favorecida:"), v(simNao(k.transferencia)));
    campo(b, X0 + meio, y, larguraDir, QStringLiteral("Inconsistente:"), v(simNao(k.inconsistente)));
    // The rule sits 3 points below the last row and the band ends 4 points below the rule.
    y += Linha + 3;
    b.linha(X0, y, X0 + LarguraUtil, y, 1.0);
    b.altura = y + 4;
    return b;
}

QVector<Banda> corpoPrincipal(const DadosRelatorioDeclaracao &d)
{
    QVector<Banda> corpo;
    const bool ha = d.declaracao.has_value();
    const Declaracao &k = ha ? *d.declaracao : Declaracao{};
    const auto val = [ha](const Dinheiro &m) { return ha ? valorRelatorio(m) : QString(); };

    corpo << titulo(QStringLiteral("VALORES:"));
    // The FCP total adds up every due date, including any beyond the six printed rows, and is
    // shown even without a declaration because it bypasses val.
    Dinheiro fcp;
    for (const Vencimento &v : d.vencimentos)
        fcp += v.valorAmpara;
    const QVector<QPair<QString, QString>> valores{
        {QStringLiteral("Valor dos Produtos:"), val(k.produtos)},
        {QStringLiteral("Valor do IPI:"), val(k.ipi)},
        {QStringLiteral("Despesas Acessórias:"), val(k.despesas)},
        {QStringLiteral("Base de Cálculo do ICMS Próprio:"), val(k.baseProp)},
        {QStringLiteral("ICMS Próprio:"), val(k.icmsProp)},
        {QStringLiteral("Base de Cálculo do ICMS-ST:"), val(k.baseSubst)},
        {QStringLiteral("ICMS Retido por Situação Tributária:"), val(k.retido)},
        {QStringLiteral("ICMS de Devoluções de Mercadorias:"), val(k.devolucao)},
        {QStringLiteral("ICMS de Ressarcimentos:"), val(k.ressarcim)},
        {QStringLiteral("Crédito de Período Anterior:"), val(k.crAnterior)},
        {QStringLiteral("Pagamentos Antecipados:"), val(k.autuacoes)},
        {QStringLiteral("ICMS-ST Devido:"), val(k.devido)},
        {QStringLiteral("Repasse ICMS Retido por Refinarias/ Complementos:"), val(k.repasse)},
        {QStringLiteral("Repasse ICMS Retido por Outros Contribuintes"), val(k.repasseOut)},
        {QStringLiteral("Crédito para Período Seguinte:"), val(k.crSeguinte)},
        {QStringLiteral("Total do ICMS-ST a Recolher:"), val(k.recolher)},
        {QStringLiteral("Total do ICMS-ST FCP a Recolher"), valorRelatorio(fcp)},
    };
    // Each amount is its own band, so a page break can fall between any two amounts; the label
    // sits at X0+10 and the value is right-aligned in a 130-point box starting at X0+330.
    for (const auto &[rotulo, valor] : valores) {
        Banda b;
        b.altura = Linha;
        b.texto(X0 + 10, 0, 320, Linha, rotulo, Rotulo);
        b.texto(X0 + 330, 0, 130, Linha, valor, Valor, Qt::AlignRight | Qt::AlignVCenter);
        corpo << b;
    }

    // due dates at the left, the EC 87/15 and FCP amounts at the right; every amount box
    // holds the widest amount a declaration can carry
    const double lv = larguraValorRelatorio();
    // The column starts are derived from each other: the date at X0+27, ICMS-ST at X0+85, FCP at
    // X0+88+lv.
    const double xData = X0 + 27, lData = 56, xSt = xData + lData + 2, xFcp = xSt + lv + 3;
    Banda v;
    // Height = 8 top margin + 16 for the title + one row of column titles + six rows + 6 below =
    // 107 points.
    v.altura = 8 + 16 + Linha + 6 * Linha + 6;
    const double y0 = 8;
    v.texto(X0, y0, xFcp + lv - X0, 12, QStringLiteral("DATAS DE VENCIMENTO DO ICMS-ST:"), TituloBloco);
    v.texto(xData, y0 + 16, lData, Linha, QStringLiteral("Data"), Rotulo, Qt::AlignHCenter | Qt::AlignVCenter);
    v.texto(xSt, y0 + 16, lv, Linha, QStringLiteral("ICMS-ST"), Rotulo, Qt::AlignRight | Qt::AlignVCenter);
    v.texto(xFcp, y0 + 16, lv, Linha, QStringLiteral("ICMS-ST FCP"), Rotulo, Qt::AlignRight | Qt::AlignVCenter);
    // Exactly six numbered rows are always printed; rows with no due date keep only their number.
    for (int i = 0; i < 6; ++i) {
        // Row i sits below the column titles, e.g. i = 0 → y = 8 + 16 + 11 = 35.
        const double y = y0 + 16 + Linha * (i + 1);
        v.texto(X0 + 5, y, xData - X0 - 5, Linha, QString::number(i + 1) + QStringLiteral("°:"), Rotulo);
        if (i < d.vencimentos.size()) {
            const Vencimento &x = d.vencimentos[i];
            v.texto(xData, y, lData, Linha, dataRelatorio(x.dataVencimento), Valor, Qt::AlignHCenter | Qt::AlignVCenter);
            v.texto(xSt, y, lv, Linha, valorRelatorio(x.valor), Valor, Qt::AlignRight | Qt::AlignVCenter);
            v.texto(xFcp, y, lv, Linha, valorRelatorio(x.valorAmpara), Valor, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    // The EC 87/15 block starts 8 points right of the FCP column and runs to the right margin.
    const double xd = xFcp + lv + 8, ld = X0 + LarguraUtil - xd;
    v.texto(xd, y0, ld, 12, QStringLiteral("EMENDA CONSTITUCIONAL N° 87/15"), TituloBloco);
    const QVector<QPair<QString, QString>> ec{
        {QStringLiteral("Valor do ICMS Devido à UF de Destino:"), val(k.icmsDevidoEc)},
        {QStringLiteral("Devoluções ou Anulações:"), val(k.devolucoesEc)},
        {QStringLiteral("Pagamentos Antecipados:"), val(k.pgtoAntEc)},
        {QStringLiteral("Total do ICMS Devido à UF de Destino:"), val(k.totIcmsDevEc)},
    };
    for (int i = 0; i < ec.size(); ++i) {
        // Each label takes the block width minus the amount box and a 7-point gap; the amount is
        // right-aligned in the last lv points of the block.
        v.texto(xd + 5, y0 + 16 + Linha * i, ld - lv - 7, Linha, ec[i].first, Rotulo);
        v.texto(xd + ld - lv, y0 + 16 + Linha * i, lv, Linha, ec[i].second, Valor, Qt::AlignRight | Qt::AlignVCenter);
    }
    // The FCP title sits 6 points below the four EC rows: 8 + 16 + 44 + 6 = 74.
    v.texto(xd, y0 + 16 + Linha * 4 + 6, ld, 12, QStringLiteral("FUNDO DE COMBATE A POBREZA (FCP)"), TituloBloco);
    // The total row is at 8 + 32 + 55 = 95, so it ends at 106, within the band's 107 points.
    v.texto(xd + 5, y0 + 32 + Linha * 5, ld - lv - 7, Linha, QStringLiteral("Total ICMS FCP:"), Rotulo);
    v.texto(xd + ld - lv, y0 + 32 + Linha * 5, lv, Linha, val(k.totIcmsAmpara), Valor, Qt::AlignRight | Qt::AlignVCenter);
    corpo << v;

    corpo << titulo(QStringLiteral("DECLARAÇÃO:"));
    // The statement is split into one band per wrapped line, so it can break across pages.
    corpo << linhasParagrafo(
        QStringLiteral("Declaro, sob as penas da lei, que os dados lançados nesta guia são a expressão da verdade e "
                       "ciente estou que, vencidos os prazos estabelecidos,  o débito declarado e não pago será inscrito "
                       "em dívida ativa,  de acordo com a legislação tributária em vigor na unidade da federação "
                       "favorecida."),
        X0, LarguraUtil, Valor, Linha);

    const Declarante &dc = d.declarante;
    const auto t = [ha](const QString &s) { return ha ? s : QString(); };
    const QVector<std::array<QString, 4>> declarante{
        {QStringLiteral("Declarante:"), t(dc.nome), QStringLiteral("CPF:"),
         t(ha ? FormatarCPF(QString::number(dc.cpf)) : QString())},
        {QStringLiteral("Cargo:"), t(dc.cargo), QStringLiteral("Telefone:"), t(telefoneRelatorio(dc.dddFone, dc.nroFone))},
        {QStringLiteral("E-mail:"), t(dc.email), QStringLiteral("Fax:"), t(telefoneRelatorio(dc.dddFax, dc.nroFax))},
        {QStringLiteral("Local:"), t(k.local), QStringLiteral("Data:"), t(dataRelatorio(k.data))},
    };
    for (int i = 0; i < declarante.size(); ++i) {
        Banda b;
        // Only the first declarer row gets 8 points of space above it.
        const double y = i == 0 ? 8 : 0;
        // The left field is 330 points wide and the right field starts at X0+340; the band takes
        // the height of whichever side wraps into more rows.
        const int esquerda = campo(b, X0, y, 330, declarante[i][0], declarante[i][1]);
        const int direita = campo(b, X0 + 340, y, LarguraUtil - 340, declarante[i][2], declarante[i][3]);
        b.altura = y + Linha * std::max(esquerda, direita);
        corpo << b;
    }
    // The title band is lowered by 6 points: its height grows by 6 and every item moves down by
    // the same amount.
    Banda obs = titulo(QStringLiteral("OBSERVAÇÕES:"));
    obs.altura += 6;
    for (auto &i : obs.itens)
        i.area.translate(0, 6);
    corpo << obs;
    // Without a declaration an empty paragraph is passed, so no observation text is printed.
    corpo << linhasParagrafo(ha ? k.observacao : QString(), X0, LarguraUtil, Valor, Linha);
    return corpo;
}

// Builds a list section: the given header repeats on every page, and the footer draws a rule with
// a "Página: " text flagged so the layout appends the page number.
template <typename T> SecaoRelatorio secaoLista(const QVector<T> &linhas, Banda cabecalho,
                                                std::function<Banda(const T &)> linha)
{
    SecaoRelatorio s;
    s.cabecalhoPagina = std::move(cabecalho);
    Banda rodape;
    rodape.altura = 14;
    rodape.linha(X0, 1, X0 + LarguraUtil, 1);
    rodape.texto(X0 + LarguraUtil - 100, 2, 100, 12, QStringLiteral("Página: "), Valor, Qt::AlignRight | Qt::AlignVCenter)
        .numeroPagina = true;
    s.rodapePagina = std::move(rodape);
    s.quantidadeDetalhes = int(linhas.size());
    // The rows are copied into shared storage so that the detail callback, which is copied along
    // with the section, still has them after the argument is gone.
    auto dados = std::make_shared<QVector<T>>(linhas);
    // Bands are built on demand: detalhe(i) formats row i with the caller's row function.
    s.detalhe = [dados, linha](int i) { return linha(dados->at(i)); };
    return s;
}

// A column of an annex table; x is measured from the left margin.
struct Coluna {
    QString titulo;
    double x, largura;
    Qt::Alignment alinhamento;
};

// The title uses bold 11 at the top, the column titles sit at y 22, the rule is at 35 and the band
// ends at 38.
Banda cabecalhoAnexo(const QString &titulo, const QVector<Coluna> &colunas)
{
    Banda b;
    b.texto(X0, 0, LarguraUtil, 16, titulo, FonteItem{11, true});
    for (const Coluna &c : colunas)
        b.texto(X0 + c.x, 22, c.largura, Linha, c.titulo, Rotulo, c.alinhamento | Qt::AlignVCenter);
    b.linha(X0, 35, X0 + LarguraUtil, 35);
    b.altura = 38;
    return b;
}

Banda linhaColunas(const QVector<Coluna> &colunas, const QStringList &valores)
{
    Banda b;
    b.altura = Linha;
    // valores.value(i) gives an empty string for a missing value, so short lists leave their last
    // columns blank.
    for (int i = 0; i < colunas.size(); ++i)
        b.texto(X0 + colunas[i].x, 0, colunas[i].largura, Linha, valores.value(i), Valor,
                colunas[i].alinhamento | Qt::AlignVCenter);
    return b;
}

QVector<Coluna> colunasAnexo12(const QString &valor)
{
    return {{QStringLiteral("Nota Fiscal"), 0, 90, Qt::AlignLeft},
            {QStringLiteral("Série"), 95, 50, Qt::AlignLeft},
            {QStringLiteral("Inscrição Estadual"), 150, 120, Qt::AlignLeft},
            {QStringLiteral("Data de Emissão"), 275, 100, Qt::AlignHCenter},
            {valor, 380, LarguraUtil - 380, Qt::AlignRight}};
}

// The columns are captured by value, so every row formats against the same layout as its header.
SecaoRelatorio secaoAnexo12(const QVector<LinhaAnexo12> &linhas, const QString &titulo, const QString &valor)
{
    const QVector<Coluna> colunas = colunasAnexo12(valor);
    return secaoLista<LinhaAnexo12>(linhas, cabecalhoAnexo(titulo, colunas), [colunas](const LinhaAnexo12 &l) {
        return linhaColunas(colunas, {l.numero, l.serie, l.cgcte, dataRelatorio(l.dataEmissao), valorRelatorio(l.valor)});
    });
}

} // namespace

QString periodoRelatorio(int mes, int ano)
{
    // Padding applies only when the text has six characters, e.g. month 5, year 2016 → "5/2016" →
    // "05/2016"; month 12 gives "12/2016", seven characters, left as is.
    QString p = QString::number(mes) + u'/' + QString::number(ano);
    if (p.size() == 6)
        p.prepend(u'0');
    return p;
}

QString telefoneRelatorio(std::optional<qint64> ddd, std::optional<qint64> numero)
{
    // Either part missing gives an empty string, never a half-filled number.
    if (!ddd || !numero)
        return QString();
    return u'(' + QString::number(*ddd) + QStringLiteral(") ") + QString::number(*numero);
}

DadosRelatorioDeclaracao lerDadosDeclaracao(TDMKEMST &dm, const ChaveDeclaracao &chave)
{
    DadosRelatorioDeclaracao d;
    d.chave = chave;
    // The declaration is kept only when its taxpayer is found with the same CNPJ and its declarer
    // is found too; otherwise the main report prints blank values.
    if (auto k = dm.kemstSelect(chave)) {
        // The taxpayer is looked up by the state and registration stored in the declaration's key.
        auto c = dm.contSelect(k->chave.guf, k->chave.gcgcte);
        auto dc = dm.declSelect(k->cpfDeclarante);
        if (c && c->cnpj == k->cnpjContribuinte && dc) {
            d.declaracao = std::move(k);
            d.contribuinte = *c;
            d.declarante = *dc;
        }
    }
    // Due dates and annexes are read by the requested key whether or not the declaration passed
    // the check above.
    d.vencimentos = dm.vencSelect(chave);
    d.anexo1 = dm.anxSelect(1, chave);
    d.anexo2 = dm.anxSelect(2, chave);
    d.anexo3 = dm.anx3Select(chave);
    d.anexoEC87 = dm.anxEC87Select(chave);
    return d;
}

QVector<SecaoRelatorio> secoesDeclaracao(const DadosRelatorioDeclaracao &dados, const QDateTime &impressao)
{
    QVector<SecaoRelatorio> secoes;
    SecaoRelatorio principal;
    principal.cabecalhoPagina = cabecalhoPrincipal(dados, impressao);
    Banda rodape;
    // The footer is 34 points high, holding a 180×30 image right-aligned to the margin 4 points
    // below its top.
    rodape.altura = 34;
    ItemPagina img;
    img.tipo = ItemPagina::Imagem;
    img.imagem = imagemRodape();
    img.area = QRectF(X0 + LarguraUtil - 180, 4, 180, 30);
    rodape.itens << img;
    principal.rodapePagina = rodape;
    // The main body is built once and shared by the callback; each body band is one detail.
    auto corpo = std::make_shared<QVector<Banda>>(corpoPrincipal(dados));
    principal.quantidadeDetalhes = int(corpo->size());
    principal.detalhe = [corpo](int i) { return corpo->at(i); };
    secoes << principal;

    // Each annex section is added only when it has rows, in the order I, II, III, EC 87/15.
    if (!dados.anexo1.isEmpty())
        secoes << secaoAnexo12(dados.anexo1, QStringLiteral("ANEXO I - Detalhamento das Devoluções de Vendas de Mercadorias"),
                               QStringLiteral("Valor ICMS-ST de Devolução"));
    if (!dados.anexo2.isEmpty())
        secoes << secaoAnexo12(dados.anexo2, QStringLiteral("ANEXO II - Detalhamento do ICMS de Ressarcimentos"),
                               QStringLiteral("Valor ICMS-ST de Ressarcimentos"));
    if (!dados.anexo3.isEmpty()) {
        // Annex III has three columns, the last running to the right margin.
        const QVector<Coluna> colunas{{QStringLiteral("Inscrição Estadual"), 0, 180, Qt::AlignLeft},
                                      {QStringLiteral("Valor Base de Cálculo"), 190, 170, Qt::AlignRight},
                                      {QStringLiteral("Valor ICMS Destacado"), 370, LarguraUtil - 370, Qt::AlignRight}};
        secoes << secaoLista<LinhaAnexo3>(
            dados.anexo3,
            cabecalhoAnexo(QStringLiteral("ANEXO III - Informações sobre as Tranferências Efetuadas para a UF Favorecida"),
                           colunas),
            [colunas](const LinhaAnexo3 &l) {
                return linhaColunas(colunas, {l.destCgcte, valorRelatorio(l.valBaseCalculo), valorRelatorio(l.valorIcms)});
            });
    }
    if (!dados.anexoEC87.isEmpty()) {
        // The EC 87/15 annex pairs each due date with its amount, for ICMS and for FCP.
        const QVector<Coluna> colunas{{QStringLiteral("Data Venc. ICMS Devido"), 0, 130, Qt::AlignHCenter},
                                      {QStringLiteral("Valor do ICMS"), 135, 120, Qt::AlignRight},
                                      {QStringLiteral("Data Vencimento FCP"), 265, 130, Qt::AlignHCenter},
                                      {QStringLiteral("Valor do ICMS FCP"), 400, LarguraUtil - 400, Qt::AlignRight}};
        secoes << secaoLista<LinhaAnexoEC87>(
            dados.anexoEC87,
            cabecalhoAnexo(QStringLiteral("ANEXO EC 87/15 - Emenda constitucional N° 87/15"), colunas),
            [colunas](const LinhaAnexoEC87 &l) {
                return linhaColunas(colunas, {dataRelatorio(l.dtVencIcms), valorRelatorio(l.valIcmsPartilha),
                                              dataRelatorio(l.dtVencAmpara), valorRelatorio(l.valIcmsAmpara)});
            });
    }
    return secoes;
}

} // namespace kemst
