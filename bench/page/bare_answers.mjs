// The bare reference of a view's first opening: a page with no script of the application at the
// test host's address sends the same calls with the same inputs, in the same order, and only
// receives and parses each answer (JSON.parse of the decoded bytes). Replayed on a fresh copy of
// the workshop after the same calls the application sent before (its start and the views opened
// earlier), so the core holds the same kept answers and warm caches as when the view opened.

/** A blank page at `url`'s origin, served by the browser itself. */
export async function openBarePage(browser, url) {
  const page = await browser.newPage({ viewport: { width: 1360, height: 900 } });
  const bare = new URL("/__bare-reference", url).href;
  await page.route(bare, (route) => route.fulfill({ status: 200, contentType: "text/html", body: "<!doctype html><title>bare</title>" }));
  await page.goto(bare);
  return page;
}

/**
 * Sends `calls` ({ name, body }) at once, in their order, as the application does; answers ms from
 * the first send until every answer is received and parsed, and the bytes received.
 */
export function receiveAndParse(page, calls) {
  return page.evaluate(async (calls) => {
    const utf8 = new TextDecoder();
    const started = performance.now();
    const sizes = await Promise.all(
      calls.map(async ({ name, body }) => {
        const response = await fetch(`/ipc/${encodeURIComponent(name)}`, {
          method: "POST",
          headers: { "Content-Type": "application/json" },
          body,
        });
        const bytes = await response.arrayBuffer();
        JSON.parse(utf8.decode(bytes));
        return bytes.byteLength;
      }),
    );
    return { ms: performance.now() - started, bytes: sizes.reduce((sum, size) => sum + size, 0) };
  }, calls);
}
