// Lays a report out for paper, in a hidden copy of the page that only the print path sees.
//
// prepare(portraitPx, landscapePx) opens every folded <details>, measures each table at the
// paper's width and moves one that does not fit (with the block it belongs to, class
// "paper-block") onto pages of its own in landscape; a table still too wide there is split into
// column groups that repeat the first (key) column. The document then reads as segments:
// portrait 0, landscape 1, portrait 2, ... (2n + 1 for n landscape blocks); show(i) hides
// everything but segment i so that each can be printed with its own page layout.
(function () {
    'use strict';
    const OFF = 'data-paper-off';
    let blocks = [];

    function addStyle() {
        const style = document.createElement('style');
        style.textContent = '[' + OFF + '] { display: none !important; }\n' +
            'html.paper-measure body { margin: 0 !important; }\n';
        (document.head || document.documentElement).appendChild(style);
    }

    function metaContent(name) {
        const meta = document.querySelector('meta[name="' + name + '"]');
        return meta ? meta.getAttribute('content') || '' : '';
    }

    // A table's own cells, row by row (not those of tables inside it).
    function rowsOf(table) {
        return Array.from(table.rows);
    }

    function splittable(table) {
        if (table.querySelector('[colspan], [rowspan]') || table.rows.length === 0) {
            return false;
        }
        const width = table.rows[0].cells.length;
        return width > 2 && rowsOf(table).every((row) => row.cells.length === width);
    }

    // A copy of table holding only the columns listed (indexes, ascending).
    function tableWithColumns(table, columns) {
        const copy = table.cloneNode(true);
        const keep = new Set(columns);
        for (const row of rowsOf(copy)) {
            for (let c = row.cells.length - 1; c >= 0; --c) {
                if (!keep.has(c)) {
                    row.deleteCell(c);
                }
            }
        }
        copy.removeAttribute('id');
        return copy;
    }

    function overflows(table) {
        const room = table.parentElement ? table.parentElement.clientWidth : 0;
        return room > 0 && table.offsetWidth > room + 1;
    }

    // Column groups that fit: the key column, then as many columns as fit beside it.
    function splitIntoColumnGroups(table) {
        if (!splittable(table)) {
            return;
        }
        const total = table.rows[0].cells.length;
        const groups = [];
        let current = [0];
        const parent = table.parentElement;
        for (let c = 1; c < total; ++c) {
            const trial = tableWithColumns(table, current.concat([c]));
            parent.insertBefore(trial, table);
            const tooWide = overflows(trial);
            trial.remove();
            if (tooWide && current.length > 1) {
                groups.push(current);
                current = [0, c];
            } else {
                current.push(c);
            }
        }
        groups.push(current);
        if (groups.length < 2) {
            return;
        }
        groups.forEach((columns) => {
            const note = document.createElement('div');
            note.className = 'column-group-note';
            note.textContent = 'Columns ' + (columns[1] + 1) + '\u2013' +
                (columns[columns.length - 1] + 1) + ' of ' + total;
            parent.insertBefore(note, table);
            parent.insertBefore(tableWithColumns(table, columns), table);
        });
        table.remove();
    }

    function setWidth(px) {
        document.body.style.width = px + 'px';
        document.body.style.maxWidth = px + 'px';
    }

    function isInside(node, list) {
        return list.some((b) => b !== node && b.contains(node));
    }

    // Which segment each piece of text falls in; a segment without text is not printed.
    function countText() {
        const counts = new Array(2 * blocks.length + 1).fill(0);
        const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
        let i = 0;
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            if (!node.nodeValue.trim() || !node.parentElement ||
                node.parentElement.closest('script, style, template')) {
                continue;
            }
            while (i < blocks.length && !blocks[i].contains(node) &&
                   (blocks[i].compareDocumentPosition(node) & Node.DOCUMENT_POSITION_FOLLOWING)) {
                ++i;
            }
            counts[i < blocks.length && blocks[i].contains(node) ? 2 * i + 1 : 2 * i] += 1;
        }
        return counts;
    }

    function hideAround(node, before, after) {
        for (let n = node; n && n !== document.body; n = n.parentElement) {
            if (before) {
                for (let s = n.previousElementSibling; s; s = s.previousElementSibling) {
                    s.setAttribute(OFF, '');
                }
            }
            if (after) {
                for (let s = n.nextElementSibling; s; s = s.nextElementSibling) {
                    s.setAttribute(OFF, '');
                }
            }
        }
    }

    window.tarvexPaper = {
        prepare(portraitPx, landscapePx) {
            addStyle();
            document.documentElement.classList.add('paper', 'paper-measure');
            document.querySelectorAll('details').forEach((d) => { d.open = true; });

            setWidth(portraitPx);
            const wide = [];
            for (const table of Array.from(document.querySelectorAll('table'))) {
                if (table.parentElement && !table.parentElement.closest('table') &&
                    overflows(table)) {
                    const block = table.closest('.paper-block') ||
                        table.closest('.table-wrap') || table;
                    if (!wide.includes(block)) {
                        wide.push(block);
                    }
                }
            }
            blocks = wide.filter((b) => !isInside(b, wide));
            setWidth(landscapePx);
            for (const block of blocks) {
                for (const table of Array.from(block.querySelectorAll('table'))) {
                    if (!table.parentElement.closest('table') && overflows(table)) {
                        splitIntoColumnGroups(table);
                    }
                }
            }
            document.body.style.width = '';
            document.body.style.maxWidth = '';
            document.documentElement.classList.remove('paper-measure');
            blocks.forEach((b) => b.classList.add('paper-landscape'));
            return {
                blocks: blocks.length,
                content: countText(),
                patientName: metaContent('tarvex-patient-name'),
                patientId: metaContent('tarvex-patient-id'),
                birthDate: metaContent('tarvex-birth-date'),
                title: metaContent('tarvex-document-title') || document.title || '',
                date: metaContent('tarvex-document-date'),
            };
        },

        show(index) {
            document.querySelectorAll('[' + OFF + ']').forEach((e) => e.removeAttribute(OFF));
            if (index % 2 === 1) {
                const block = blocks[(index - 1) / 2];
                hideAround(block, true, true);
                return true;
            }
            const p = index / 2;
            if (p > 0) {
                hideAround(blocks[p - 1], true, false);
                blocks[p - 1].setAttribute(OFF, '');
            }
            if (p < blocks.length) {
                hideAround(blocks[p], false, true);
                blocks[p].setAttribute(OFF, '');
            }
            return true;
        },
    };
})();
