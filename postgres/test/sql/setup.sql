-- The extension, and the reference records made with the library's C functions
-- (quorix_pg_reference): the shared prints, each finger's Template, each print's FP code, and
-- every probe's IdentifyFind and VerifyFPCode scores against its set's Templates.
CREATE EXTENSION quorix;
\getenv builddir PG_ABS_BUILDDIR

CREATE TABLE prints (set text, finger int, impression int, width int, height int, image bytea,
                     PRIMARY KEY (set, finger, impression));
CREATE TABLE templates (set text, finger int, mode int, template quorix_template, PRIMARY KEY (set, finger, mode));
CREATE TABLE fp_codes (set text, finger int, impression int, mode int, fp_code bytea,
                       PRIMARY KEY (set, finger, impression, mode));
CREATE TABLE scores (set text, finger int, impression int, template_finger int, mode int, identify_find int,
                     verify_fp_code int);

\set file :builddir '/reference/prints.tsv'
COPY prints FROM :'file';
\set file :builddir '/reference/templates.tsv'
COPY templates FROM :'file';
\set file :builddir '/reference/fp_codes.tsv'
COPY fp_codes FROM :'file';
\set file :builddir '/reference/scores.tsv'
COPY scores FROM :'file';

SELECT set, count(*) AS prints FROM prints GROUP BY set ORDER BY set;
SELECT mode, count(*) AS templates FROM templates GROUP BY mode ORDER BY mode;
SELECT mode, count(*) AS pairs FROM scores GROUP BY mode ORDER BY mode;
