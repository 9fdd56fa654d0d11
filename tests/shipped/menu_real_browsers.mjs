// Drives headless Chromium and Firefox over pages holding navigation menus and
// reports, for every browser, page and width, which behaviours each menu shows.
// Usage: node menu_real_browsers.mjs CONFIG.json  (the results go to stdout as JSON)
//
// CONFIG: {"root": folder of the pages, "deps": node_modules folder,
//          "chromium": path, "firefox": path, "widths": [..],
//          "pages": [{"name", "file", "top", "button", "submenu", "toggle",
//                     "outside", "rtl", "hover"}]}
// The pages are served over HTTP from 127.0.0.1, `root` at / and `deps` at
// /deps/. `file` is a page's path below root, `top` selects the menu's
// top-level targets, `button` the first
// submenu's button, `submenu` that submenu, `toggle` the button a narrow menu
// folds behind, `outside` something on the page outside the menu.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {createRequire} from 'node:module';

const config = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const require = createRequire(path.join(config.deps, 'x.js'));
const puppeteer = require('puppeteer-core');
const axeSource = fs.readFileSync(path.join(config.deps, 'axe-core/axe.min.js'), 'utf8');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// ------------------------------------------------------------ page helpers

async function state(page, d) {
    return page.evaluate((d) => {
        const visible = (e) => !!e && e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
        const active = document.activeElement;
        const button = document.querySelector(d.button);
        const submenu = document.querySelector(d.submenu);
        const links = submenu ? [...submenu.querySelectorAll('a, button')].filter(visible) : [];
        const tops = [...document.querySelectorAll(d.top)].filter(visible);
        return {
            open: visible(submenu),
            expanded: button ? button.getAttribute('aria-expanded') : null,
            onButton: active === button,
            inSubmenu: !!submenu && submenu.contains(active),
            linkIndex: links.indexOf(active),
            linkCount: links.length,
            topIndex: tops.indexOf(active),
            topCount: tops.length,
            toggleShown: !!d.toggle && visible(document.querySelector(d.toggle)),
            folded: !!d.toggle && visible(document.querySelector(d.toggle)) &&
                document.querySelector(d.toggle).getAttribute('aria-expanded') !== 'true',
        };
    }, d);
}

// ---------------------------------------------------------------- server

const types = {'.html': 'text/html', '.css': 'text/css', '.js': 'text/javascript'};

function serve() {
    const server = http.createServer((request, response) => {
        const url = decodeURIComponent(new URL(request.url, 'http://x').pathname);
        if (url === '/favicon.ico') return response.writeHead(204).end();
        const [base, rest] = url.startsWith('/deps/') ? [config.deps, url.slice(6)] : [config.root, url.slice(1)];
        const file = path.resolve(base, rest);
        if (!file.startsWith(path.resolve(base) + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
            response.writeHead(404).end();
            return;
        }
        // No charset: a page's own declaration decides, as with a file on disk.
        response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
        fs.createReadStream(file).pipe(response);
    });
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

let origin;

async function open(page, file, width) {
    await page.setViewport({width, height: 800});
    await page.goto(origin + file, {waitUntil: 'load'});
    await page.evaluate(() => document.activeElement && document.activeElement.blur());
    await sleep(50);
}

// Unfolds a narrow menu with the keyboard, when it is folded.
async function unfold(page, d) {
    if (!(await state(page, d)).folded) return;
    await tabUntil(page, d, (s, sel) => sel.toggle);
    await page.keyboard.press('Enter');
    await sleep(50);
}

// Presses Tab until `done` holds; returns the states passed on the way, or
// null when it never did.
async function tabUntil(page, d, done) {
    const seen = [];
    for (let i = 0; i < 40; ++i) {
        await page.keyboard.press('Tab');
        const s = await state(page, d);
        seen.push(s);
        const on = await page.evaluate((d) => ({
            toggle: !!d.toggle && document.activeElement === document.querySelector(d.toggle),
            firstTop: document.activeElement === [...document.querySelectorAll(d.top)]
                .find((e) => e.getClientRects().length > 0),
        }), d);
        if (done(s, on)) return seen;
    }
    return null;
}

async function toButton(page, d) {
    await unfold(page, d);
    return tabUntil(page, d, (s) => s.onButton);
}

// Presses the keys in turn; the state after the last.
async function press(page, d, ...keys) {
    for (const key of keys) {
        await page.keyboard.press(key);
        await sleep(30);
    }
    return state(page, d);
}

async function centre(page, selector) {
    const box = await (await page.$(selector)).boundingBox();
    return {x: box.x + box.width / 2, y: box.y + box.height / 2};
}

// Unfolds a narrow menu with the pointer: a tap or a click.
async function unfoldBy(page, d, tapOrClick) {
    if (!(await state(page, d)).folded) return;
    const at = await centre(page, d.toggle);
    await tapOrClick(at);
    await sleep(100);
}

async function axeViolations(page) {
    await page.evaluate(axeSource);
    return page.evaluate(async () => {
        const result = await axe.run(document);
        return result.violations.map((v) => v.id);
    });
}

// -------------------------------------------------------------- the checks

// Each check loads the page afresh and answers [passed, detail].
const checks = {
    'axe: no violations, closed and open': async (page, d) => {
        const closed = await axeViolations(page);
        await unfold(page, d);
        if (await toButton(page, d)) await press(page, d, 'Enter');
        const opened = await axeViolations(page);
        const all = [...new Set([...closed, ...opened])];
        return [all.length === 0, all.join(' ')];
    },
    'focus alone does not open': async (page, d) => {
        const seen = await toButton(page, d);
        if (!seen) return [false, 'button not reached'];
        return [seen.every((s) => !s.open) && seen.at(-1).expanded === 'false', ''];
    },
    'Enter opens': async (page, d) => {
        if (!(await toButton(page, d))) return [false, 'button not reached'];
        const s = await press(page, d, 'Enter');
        return [s.open && s.expanded === 'true', JSON.stringify(s)];
    },
    'Space closes again': async (page, d) => {
        if (!(await toButton(page, d))) return [false, 'button not reached'];
        await press(page, d, 'Enter');
        const s = await press(page, d, ' ');
        return [!s.open && s.expanded === 'false', JSON.stringify(s)];
    },
    'Tab skips a closed submenu': async (page, d) => {
        if (!(await toButton(page, d))) return [false, 'button not reached'];
        const s = await press(page, d, 'Tab');
        return [!s.inSubmenu && !s.onButton, JSON.stringify(s)];
    },
    'Down enters an open submenu': async (page, d) => {
        if (!(await toButton(page, d))) return [false, 'button not reached'];
        await press(page, d, 'Enter');
        const s = await press(page, d, 'ArrowDown');
        return [s.linkIndex === 0, JSON.stringify(s)];
    },
    'arrows move within a submenu': async (page, d) => {
        if (!(await toButton(page, d))) return [false, 'button not reached'];
        await press(page, d, 'Enter', 'ArrowDown');
        const down = await press(page, d, 'ArrowDown');
        const up = await press(page, d, 'ArrowUp');
        return [down.linkIndex === 1 && up.linkIndex === 0, `${down.linkIndex} ${up.linkIndex}`];
    },
    'Home and End in a submenu': async (page, d) => {
        if (!(await toButton(page, d))) return [false, 'button not reached'];
        await press(page, d, 'Enter', 'ArrowDown');
        const end = await press(page, d, 'End');
        const home = await press(page, d, 'Home');
        return [end.linkIndex === end.linkCount - 1 && end.linkCount > 1 && home.linkIndex === 0,
                `${end.linkIndex}/${end.linkCount} ${home.linkIndex}`];
    },
    'arrows move among top items': async (page, d) => {
        await unfold(page, d);
        if (!(await tabUntil(page, d, (s, on) => on.firstTop))) return [false, 'first item not reached'];
        const forward = d.rtl ? 'ArrowLeft' : 'ArrowRight';
        const back = d.rtl ? 'ArrowRight' : 'ArrowLeft';
        const next = await press(page, d, forward);
        const previous = await press(page, d, back);
        const down = await press(page, d, 'ArrowDown');
        return [next.topIndex === 1 && previous.topIndex === 0 && down.topIndex === 1,
                `${next.topIndex} ${previous.topIndex} ${down.topIndex}`];
    },
    'Home and End among top items': async (page, d) => {
        await unfold(page, d);
        if (!(await tabUntil(page, d, (s, on) => on.firstTop))) return [false, 'first item not reached'];
        const end = await press(page, d, 'End');
        const home = await press(page, d, 'Home');
        return [end.topIndex === end.topCount - 1 && home.topIndex === 0, `${end.topIndex}/${end.topCount} ${home.topIndex}`];
    },
    'Escape closes and returns focus': async (page, d) => {
        if (!(await toButton(page, d))) return [false, 'button not reached'];
        await press(page, d, 'Enter', 'ArrowDown');
        const s = await press(page, d, 'Escape');
        return [!s.open && s.onButton && s.expanded === 'false', JSON.stringify(s)];
    },
    'a click outside closes': async (page, d) => {
        if (!(await toButton(page, d))) return [false, 'button not reached'];
        await press(page, d, 'Enter');
        const at = await centre(page, d.outside);
        await page.mouse.click(at.x, at.y);
        await sleep(100);
        const s = await state(page, d);
        return [!s.open && s.expanded === 'false', JSON.stringify(s)];
    },
    'a mouse click opens in one go': async (page, d) => {
        const click = async (at) => {
            await page.mouse.move(at.x, at.y, {steps: 3});
            await page.mouse.click(at.x, at.y);
        };
        await unfoldBy(page, d, click);
        await click(await centre(page, d.button));
        await sleep(100);
        const s = await state(page, d);
        // and it stays open when the mouse moves away
        await page.mouse.move(1, 790, {steps: 3});
        await sleep(700);
        const after = await state(page, d);
        return [s.open && s.expanded === 'true' && after.open && after.expanded === 'true',
                JSON.stringify([s, after])];
    },
    'a tap opens in one go': async (page, d) => {
        const tap = (at) => page.touchscreen.tap(at.x, at.y);
        await unfoldBy(page, d, tap);
        await tap(await centre(page, d.button));
        await sleep(150);
        const s = await state(page, d);
        return [s.open && s.expanded === 'true', JSON.stringify(s)];
    },
    'a nested submenu opens on screen': async (page, d) => {
        const click = async (selector) => {
            const at = await centre(page, selector);
            await page.mouse.click(at.x, at.y);
            await sleep(100);
        };
        if ((await state(page, d)).folded) await click(d.toggle);
        await click(d.button);
        const nested = await page.evaluate((d) => {
            const button = document.querySelector(d.submenu + ' button');
            return button && '#' + button.getAttribute('aria-controls');
        }, d);
        if (!nested) return [null, 'no nested submenu'];
        await click(d.submenu + ' button');
        const box = await page.evaluate((selector) => {
            const r = document.querySelector(selector).getBoundingClientRect();
            return {left: r.left, right: r.right, width: innerWidth, shown: r.width > 0};
        }, nested);
        return [box.shown && box.left >= 0 && box.right <= box.width, JSON.stringify(box)];
    },
    'opens without JavaScript': async (page, d) => {
        await open(page, d.noscript, page.viewport().width);
        if (!(await tabUntil(page, d, (s) => s.onButton))) return [false, 'button not reached'];
        return [(await state(page, d)).open, ''];
    },
};

// Only a menu that opens on hover is asked to.
const hoverCheck = {
    'the mouse opens on hover': async (page, d) => {
        if ((await state(page, d)).toggleShown) return [null, 'folded'];
        const at = await centre(page, d.button);
        await page.mouse.move(at.x, at.y, {steps: 3});
        await sleep(100);
        const over = await state(page, d);
        await page.mouse.move(1, 790, {steps: 3});
        await sleep(800);
        const left = await state(page, d);
        return [over.open && !left.open, JSON.stringify([over, left])];
    },
};

// A copy of the page without its scripts, as a browser with them off shows it.
function withoutScripts(file) {
    const copy = file.replace(/\.html$/, '.noscript.html');
    const html = fs.readFileSync(path.join(config.root, file), 'latin1');
    fs.writeFileSync(path.join(config.root, copy), html.replace(/<script\b[\s\S]*?<\/script>/gi, ''), 'latin1');
    return copy;
}

// ------------------------------------------------------------------ runs

async function launch(name) {
    const common = ['--no-sandbox'];
    if (name === 'chromium') {
        const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'menu-chromium-'));
        return {profile, browser: await puppeteer.launch({
            executablePath: config.chromium, headless: true, userDataDir: profile,
            args: [...common, '--disable-background-networking', '--disable-component-update',
                   '--disable-sync', '--no-first-run', '--disable-quic', '--disable-gpu'],
        })};
    }
    return {browser: await puppeteer.launch({
        browser: 'firefox', executablePath: config.firefox, headless: true, args: common,
    })};
}

async function runBrowser(name, results) {
    const {browser, profile} = await launch(name);
    try {
        for (const d of config.pages) {
            for (const width of config.widths) {
                const page = await browser.newPage();
                const errors = [];
                page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
                page.on('pageerror', (e) => errors.push(String(e)));
                const all = {...checks, ...(d.hover ? hoverCheck : {})};
                for (const [check, run] of Object.entries(all)) {
                    let passed, detail;
                    try {
                        await open(page, d.file, width);
                        [passed, detail] = await run(page, d);
                    } catch (e) {
                        [passed, detail] = [false, String(e).split('\n')[0]];
                    }
                    if (passed !== null) results.push({browser: name, page: d.name, width, check, passed, detail});
                }
                results.push({browser: name, page: d.name, width, check: 'no console errors',
                              passed: errors.length === 0, detail: errors.join(' | ')});
                await page.close();
            }
        }
    } finally {
        await browser.close();
        if (profile) fs.rmSync(profile, {recursive: true, force: true});
    }
}

const server = await serve();
origin = `http://127.0.0.1:${server.address().port}/`;
const results = [];
for (const d of config.pages) d.noscript = withoutScripts(d.file);
// The two browsers run side by side, each on its own core.
await Promise.all(['chromium', 'firefox'].map((name) => runBrowser(name, results)));
server.close();
process.stdout.write(JSON.stringify(results));
