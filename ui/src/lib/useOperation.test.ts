import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { useOperation } from "./useOperation";

/** The hook with handlers that write down what they were told, in order. */
function recorded() {
  const calls: string[] = [];
  const { result } = renderHook(() =>
    useOperation({
      setBusy: (busy) => calls.push(`busy ${busy}`),
      clear: [(text) => calls.push(`error "${text}"`), (text) => calls.push(`notice "${text}"`)],
      fail: (text) => calls.push(`fail ${text}`),
    }),
  );
  return { calls, run: () => result.current };
}

describe("running one operation", () => {
  it("is busy while the work runs, and ignores a second operation meanwhile", async () => {
    const { calls, run } = recorded();
    let finish = () => {};
    let first: Promise<void> = Promise.resolve();
    act(() => {
      first = run()(() => new Promise<void>((resolve) => (finish = resolve)));
    });
    let secondRan = false;
    await act(() => run()(async () => void (secondRan = true)));
    expect(secondRan).toBe(false);
    expect(calls).toEqual(["busy true", 'error ""', 'notice ""']);
    await act(async () => {
      finish();
      await first;
    });
    expect(calls).toEqual(["busy true", 'error ""', 'notice ""', "busy false"]);
  });

  it.each([
    ["an error", new Error("Cliente não encontrado."), "Cliente não encontrado."],
    ["a core sentence", "A OS foi alterada.", "A OS foi alterada."],
    ["anything else", { code: 7 }, "Não foi possível concluir a operação."],
  ])("shows the text of %s and ends busy, ready for the next one", async (_kind, failure, text) => {
    const { calls, run } = recorded();
    await act(() => run()(() => Promise.reject(failure)));
    expect(calls).toEqual(["busy true", 'error ""', 'notice ""', `fail ${text}`, "busy false"]);
    let ran = false;
    await act(() => run()(async () => void (ran = true)));
    expect(ran).toBe(true);
  });
});
