// A value worked out once per object (a list of a whole register, an answer) and kept while the
// object lives: a view opened again, or a key typed, finds it made.

/** `make` applied once per object. */
export function oncePer<Key extends object, Value>(make: (key: Key) => Value): (key: Key) => Value {
  const kept = new WeakMap<Key, Value>();
  return (key) => {
    let value = kept.get(key);
    if (value === undefined) {
      value = make(key);
      kept.set(key, value);
    }
    return value;
  };
}
