uniform vec4 u_tint;
void main() { gl_FragColor = u_tint; }
