#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the guide (docs/guide.md) into the help page (docs/help.html), between the lines
<!-- guide --> and <!-- /guide -->, so that the help window of the desktop program shows it.

Run it after editing the guide: scripts/guide-to-help.py. It knows the little Markdown the
guide uses: headings, paragraphs, lists (items continued on indented lines), numbered
lists, anchors written as <a name="..."></a>, **bold**, *italic*, `code` and links.
"""
import html
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent


def inline(text):
    text = html.escape(text, quote=False)
    text = re.sub(r"`([^`]+)`", r"<code>\1</code>", text)
    text = re.sub(r"\*\*([^*]+)\*\*", r"<b>\1</b>", text)
    text = re.sub(r"(?<![\w*])\*([^*]+)\*(?![\w*])", r"<i>\1</i>", text)
    text = re.sub(r"\[([^\]]+)\]\(([^)]+)\)", r'<a href="\2">\1</a>', text)
    return text


def convert(markdown):
    out = []
    paragraph = []
    items = []  # (kind, text) of the list being read
    kind = None
    in_code = False

    def flush():
        nonlocal paragraph, items, kind
        if paragraph:
            out.append("<p>" + inline(" ".join(paragraph)) + "</p>")
            paragraph = []
        if items:
            tag = "ul" if kind == "ul" else "ol"
            out.append("<%s>" % tag)
            out.extend("<li>" + inline(i) + "</li>" for i in items)
            out.append("</%s>" % tag)
            items = []
            kind = None

    for line in markdown.splitlines():
        if line.startswith("```"):
            flush()
            out.append("</pre>" if in_code else "<pre>")
            in_code = not in_code
            continue
        if in_code:
            out.append(html.escape(line, quote=False))
            continue
        stripped = line.strip()
        if not stripped:
            flush()
            continue
        if stripped.startswith("<a name="):
            flush()
            out.append(stripped)
            continue
        heading = re.match(r"(#{1,4}) (.*)", line)
        if heading:
            flush()
            level = len(heading.group(1))
            out.append("<h%d>%s</h%d>" % (level, inline(heading.group(2)), level))
            continue
        bullet = re.match(r"- (.*)", line)
        number = re.match(r"\d+\. (.*)", line)
        if bullet or number:
            if paragraph:
                flush()
            new_kind = "ul" if bullet else "ol"
            if kind and kind != new_kind:
                flush()
            kind = new_kind
            items.append((bullet or number).group(1))
            continue
        if items and line.startswith("  "):
            items[-1] += " " + stripped
            continue
        if items:
            flush()
        paragraph.append(stripped)
    flush()
    return "\n".join(out)


def main():
    guide = (ROOT / "docs" / "guide.md").read_text(encoding="utf-8")
    # The guide's own title is the help page's section heading.
    body = convert(guide).replace("<h1>", "<h2>").replace("</h1>", "</h2>")
    page_path = ROOT / "docs" / "help.html"
    page = page_path.read_text(encoding="utf-8")
    start, end = "<!-- guide -->", "<!-- /guide -->"
    if start not in page or end not in page:
        sys.exit("docs/help.html has no <!-- guide --> ... <!-- /guide --> lines")
    before = page[: page.index(start) + len(start)]
    after = page[page.index(end):]
    page_path.write_text(before + "\n" + body + "\n" + after, encoding="utf-8")


if __name__ == "__main__":
    main()
