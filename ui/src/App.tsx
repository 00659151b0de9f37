export function App() {
  return (
    <main className="flex min-h-screen items-center justify-center bg-slate-50 font-sans text-slate-900">
      <h1 className="text-2xl font-bold">VELNO Vezivud</h1>
    </main>
  );
}
