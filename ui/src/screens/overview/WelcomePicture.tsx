// A drawn car on a workshop floor: decoration only, drawn inline so the page needs no photo.
export function WelcomePicture() {
  return (
    <svg className="welcome-drawing" viewBox="0 0 400 260" preserveAspectRatio="xMidYMid slice" focusable="false">
      <defs>
        <linearGradient id="welcome-sky" x1="0" y1="0" x2="0" y2="1">
          <stop offset="0" stopColor="#22344b" />
          <stop offset="1" stopColor="#172434" />
        </linearGradient>
        <linearGradient id="welcome-body" x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stopColor="#3b7bff" />
          <stop offset="1" stopColor="#1c54d0" />
        </linearGradient>
        <radialGradient id="welcome-light" cx="0.5" cy="0.2" r="0.7">
          <stop offset="0" stopColor="#ffffff" stopOpacity="0.18" />
          <stop offset="1" stopColor="#ffffff" stopOpacity="0" />
        </radialGradient>
      </defs>
      <rect width="400" height="260" fill="url(#welcome-sky)" />
      <rect width="400" height="260" fill="url(#welcome-light)" />
      <g stroke="#2b3f58" strokeWidth="1">
        <path d="M0 190 H400" />
        <path d="M40 260 L120 190 M160 260 L180 190 M240 260 L220 190 M360 260 L280 190" />
      </g>
      <g fill="none" stroke="#2f4661" strokeWidth="6" strokeLinecap="round">
        <path d="M52 40 V150" />
        <path d="M348 40 V150" />
        <path d="M40 40 H360" />
      </g>
      <g transform="translate(200 180) scale(0.78) translate(-200 -180)">
        <ellipse cx="200" cy="206" rx="132" ry="12" fill="#0d1622" opacity="0.6" />
        <path
          d="M86 182 C86 160 98 150 118 146 L150 118 C160 108 172 104 186 104 H238 C254 104 266 110 276 120 L300 146 C322 150 334 160 334 182 Z"
          fill="url(#welcome-body)"
        />
        <path d="M160 122 C166 116 174 113 184 113 H212 V144 H140 Z" fill="#c9dcff" opacity="0.85" />
        <path d="M222 113 H238 C248 113 256 117 263 124 L282 144 H222 Z" fill="#c9dcff" opacity="0.85" />
        <rect x="92" y="160" width="26" height="8" rx="4" fill="#ffd58a" />
        <rect x="304" y="160" width="24" height="8" rx="4" fill="#ff8a7a" />
        <g fill="#0f1924">
          <circle cx="138" cy="184" r="22" />
          <circle cx="282" cy="184" r="22" />
        </g>
        <g fill="#8994a3">
          <circle cx="138" cy="184" r="9" />
          <circle cx="282" cy="184" r="9" />
        </g>
        <path d="M120 146 H300" stroke="#ffffff" strokeOpacity="0.25" strokeWidth="2" />
      </g>
    </svg>
  );
}
