#!/usr/bin/env python3
"""Writes the seed corpus of the backup-archive target (copia/semente/): a copy as the
program makes it (one deflated entry, the enciphered marker in the archive's comment),
the copy of a damaged database, and an archive whose entries name folders.

  python3 gerar_sementes_copia.py
"""
import io
import os
import zipfile

CHAVE = b'K3M5T2Q8X4R7'  # the default key of the settings


def cifrar(texto):
    return bytes((b + CHAVE[k % len(CHAVE)]) & 0xFF for k, b in enumerate(texto))


def arquivo(entradas, comentario):
    saida = io.BytesIO()
    with zipfile.ZipFile(saida, 'w', zipfile.ZIP_DEFLATED) as z:
        for nome, dados in entradas:
            z.writestr(nome, dados)
        z.comment = comentario
    return saida.getvalue()


pasta = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'copia', 'semente')
os.makedirs(pasta, exist_ok=True)
sementes = {
    'copia.zip': arquivo([('copia.gbk', b'GBAK' * 64)], cifrar(b'KEMST3-COPIA-BK')),
    'danificada.zip': arquivo([('copia.fdb', b'\x00' * 256)], cifrar(b'KEMST3-DANIFICA')),
    'pastas.zip': arquivo([('a/b/copia.gbk', b'x'), ('../fora.gbk', b'y'), ('c/', b'')], b''),
}
for nome, dados in sementes.items():
    with open(os.path.join(pasta, nome), 'wb') as f:
        f.write(dados)
