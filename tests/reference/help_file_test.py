#!/usr/bin/env python3
"""The compiled help file, read back with chmls: every page is a topic, the contents tree opens them, the keyword
index names every built-in of every dialect under the name the editor's Topic Search asks for, and each help context
that the editor opens by name has its topic.

    help_file_test.py HELPFILE
"""
import re
import runpy
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
tables = runpy.run_path(str(ROOT / "tools/help/make_help"), run_name="tables")
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def chmls(*arguments):
    return subprocess.run(["chmls", *arguments], capture_output=True, text=True, check=True).stdout


def sitemap_entries(text):
    """(names, local) of each entry of an extracted contents tree or index."""
    entries = []
    for item in re.findall(r"<OBJECT type=\"text/sitemap\">(.*?)</OBJECT>", text, re.S):
        names = re.findall(r'<param name="Name" value="(.*?)">', item)
        local = re.findall(r'<param name="Local" value="(.*?)">', item)
        entries.append((names, local[0] if local else ""))
    return entries


def main(help_file):
    topics = set(chmls("-n", "list", help_file).split())
    pages = sorted(p.stem for p in (ROOT / "docs/reference").glob("*.md"))
    for page in pages:
        check("/" + tables["topic"](page) in topics, f"no topic for the page {page}.md")

    with tempfile.TemporaryDirectory() as folder:
        chmls("extracttoc", help_file, f"{folder}/toc")
        chmls("extractindex", help_file, f"{folder}/index")
        toc = sitemap_entries(Path(f"{folder}/toc").read_text(encoding="utf-8", errors="replace"))
        index = sitemap_entries(Path(f"{folder}/index").read_text(encoding="utf-8", errors="replace"))
        # A table keeps its columns in every row, also where a cell of the page is empty.
        for page in pages:
            shown = tables["topic"](page)
            chmls("extract", help_file, "/" + shown, f"{folder}/{shown}")
            text = Path(f"{folder}/{shown}").read_text(encoding="utf-8")
            for table in re.findall(r"<table>(.*?)</table>", text, re.S):
                widths = [len(re.findall(r"<t[hd]>", row)) for row in re.findall(r"<tr>(.*?)</tr>", table)]
                check(len(set(widths)) == 1, f"a table of {page}.md has rows of {sorted(set(widths))} cells")

    shown = {local for _, local in toc}
    for page in pages:
        check(tables["topic"](page) in shown, f"the contents do not open {page}.md")

    # The binary index keeps a keyword's name first, then the titles of its topics.
    keywords = {names[0]: local for names, local in index if names}
    members = tables["builtins"]()
    for dialect, prefix, _ in tables["DIALECTS"]:
        for word in tables["dialect_words"]()[dialect]:
            keyword = prefix + word
            check(keyword in keywords, f"the index lacks \"{keyword}\"")
            if word in members:
                check(keywords.get(keyword) not in (None, "words.htm"), f"the built-in {keyword} has no page")
    for keyword in ("'#Uses", "KVB.NET: '#Uses", "KVB-COM: '#Language", "Error numbers"):
        check(keyword in keywords, f"the index lacks \"{keyword}\"")
    # F1 on a constant, or on a member such as Err.Raise that a page names, asks for it under the sheet's dialect too.
    lowered = {keyword.lower() for keyword in keywords}
    for _, prefix, _ in tables["DIALECTS"]:
        for _, name, _ in tables["constants"]():
            check(keywords.get(prefix + name) == "constants.htm", f"the index lacks \"{prefix + name}\" of the constants")
        for word in tables["word_pages"](tables["pages"]()):
            check((prefix + word).lower() in lowered, f"the index lacks \"{prefix + word}\" of a page")

    # The contexts that the editor opens by topic name, from its own table.
    source = (ROOT / "ide/frame/commands/help_file.cpp").read_text(encoding="utf-8")
    contexts = dict(re.findall(r'\{(\d+), "([\w-]+\.htm)"\}', source))
    for context in ("1", "2", "3", "4", "5", "6"):
        check(context in contexts, f"the editor names no topic for help context {context}")
        check("/" + contexts.get(context, "") in topics, f"help context {context} opens a missing topic")

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
