// Limits how many calls of one kind run at once; waiting calls start in arrival order.

export type Gate = <T>(task: () => Promise<T>) => Promise<T>;

export function createGate(limit: number): Gate {
  let running = 0;
  const waiting: Array<() => void> = [];

  const release = () => {
    const next = waiting.shift();
    if (next) next();
    else running -= 1;
  };

  return async <T,>(task: () => Promise<T>): Promise<T> => {
    if (running < limit) running += 1;
    // The slot passes straight from the finished call to the oldest waiter.
    else await new Promise<void>((resolve) => waiting.push(resolve));
    try {
      return await task();
    } finally {
      release();
    }
  };
}
